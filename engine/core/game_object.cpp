/*
 * Ties components to their game object and carries changes of active state down the transform
 * tree. The constructor makes the object's Transform; later components come in through Attach,
 * which sets the back pointer and tells the world if there is one. SetActive changes only the
 * object's own flag, and RefreshActive then works out the effective state for it and its
 * descendants. Lookups and messages pass over components that are no longer alive.
 */
#include "engine/core/game_object.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(GameObject) {}
ENGINE_REGISTER(Component) { t.Field("enabled", &Component::enabled); }

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

Engine& Component::engine() const {
    World* w = gameObject_ ? gameObject_->world() : nullptr;
    if (!w) [[unlikely]]
        throw std::logic_error(std::string(ClassInfo().name) + " on '" +
                               (gameObject_ ? gameObject_->name() : std::string("?")) +
                               "' is in no scene, so it has no engine");
    return w->engine();
}

namespace detail {
const TypeInfo* ExactTable(const TypeInfo& t, const std::type_info& cpp) { return t.cpp == cpp ? &t : nullptr; }
bool ClassIsA(const Component& c, const TypeInfo& t) { return c.ClassInfo().IsA(t); }
}  // namespace detail

bool Component::IsActiveAndEnabled() const {
    return enabled && IsAlive() && gameObject_ && gameObject_->IsAlive() && gameObject_->activeInHierarchy();
}

GameObject::GameObject(std::string name) : GameObject(std::move(name), {}) {}

// The Transform is pushed directly, not through Attach, as no world is set yet; components_ owns
// it and transform_ only points at it.
GameObject::GameObject(std::string name, std::vector<std::unique_ptr<Component>> storage)
    : name_(std::move(name)), components_(std::move(storage)) {
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int l) { layer_ = l < 0 ? 0 : (l > 31 ? 31 : l); }

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform_->parent();
    RefreshActive(p ? p->gameObject()->activeInHierarchy() : true);
}

// The new state is stored before the world is told, so its callbacks can read the current value.
// Under an inactive parent a child gets now = false even if its own flag is on; activeSelf_ is
// untouched, so the child returns with the parent.
void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    bool changed = now != activeInHierarchy_;
    activeInHierarchy_ = now;
    if (changed && world_ && IsAlive()) {
        if (now) world_->OnActivated(this);
        else world_->OnDeactivated(this);
    }
    for (Transform* c : transform_->children()) c->gameObject()->RefreshActive(now);
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (c->IsAlive() && c->ClassInfo().IsA(type)) return c.get();
    return nullptr;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.IsA(Component::StaticType()) || !type.newObject)
        throw std::invalid_argument("'" + type.name + "' is not a component class that can be created");
    // The constructor already made the Transform, so this request returns it instead of adding a
    // second.
    if (&type == &Transform::StaticType()) return transform_;
    std::unique_ptr<Component> c(dynamic_cast<Component*>(type.newObject()));
    Component* p = c.get();
    Attach(std::move(c));
    return p;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->gameObject_ = this;
    Component* p = c.get();
    components_.push_back(std::move(c));
    if (world_) world_->OnComponentAttached(p);
}

int GameObject::SendMessage(const std::string& method) {
    int n = 0;
    // Index loop: a receiver may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
        // This raw pointer stays good if the receiver adds components: the vector may move its
        // unique_ptrs, but not the components they own.
        Component* c = components_[i].get();
        if (!c->IsAlive()) continue;
        const MethodInfo* m = c->ClassInfo().FindMethod(method);
        if (!m || !m->params.empty()) continue;
        void* self = m->owner->fromObject ? m->owner->fromObject(c) : c;
        m->invoke(self, {});
        ++n;
    }
    return n;
}

}  // namespace engine
