// A scene object: name, tag, layer, active flag, a transform and components.
//
// Objects live in a World (the loaded scene), which owns them. An object
// without a World is a prototype (the content of a template asset): it is never
// awoken or updated, only copied.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class World;

class GameObject final : public Object {
    ENGINE_OBJECT(GameObject, Object)
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(const std::string& t) const { return tag_ == t; }
    // 0..31; values outside are clamped.
    int layer() const { return layer_; }
    void SetLayer(int l);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform* transform() const { return transform_; }
    World* world() const { return world_; }

    // First component of class T (or derived, or implementing interface T).
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (c->IsAlive())
                if (auto p = ComponentAs<T>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (c->IsAlive())
                if (auto p = ComponentAs<T>(c.get())) out.push_back(p);
        return out;
    }
    // This object first, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    Component* GetComponent(const TypeInfo& type) const;

    // Adds a component; on a live active object it is awoken at once.
    template <class T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* p = c.get();
        Attach(std::move(c));
        return p;
    }
    // Adds a component of a registered class; throws for abstract or non-component classes.
    Component* AddComponent(const TypeInfo& type);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the registered method of that name (no arguments) on every
    // component that has one. Returns how many received it.
    int SendMessage(const std::string& method);

    bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

private:
    friend class World;
    friend class Transform;
    // With `storage` (empty) as the list of components.
    GameObject(std::string name, std::vector<std::unique_ptr<Component>> storage);
    void Attach(std::unique_ptr<Component> c);
    void RefreshActive(bool parentActive);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool dontDestroyOnLoad_ = false;
    World* world_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto p = GetComponent<T>()) return p;
    for (Transform* c : transform_->children())
        if (auto p = c->gameObject()->GetComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (auto p = t->gameObject()->GetComponent<T>()) return p;
    return nullptr;
}

}  // namespace engine
