// DontDestroySingleton<T>: like Singleton<T>, for a component whose scene
// object outlives scene loads.
//
// The first instance to wake while no live one is registered becomes
// Instance and its object (its root, with every child) is kept across scene
// loads. Any later instance destroys its whole scene object at once, so a
// scene that carries its own copy finds the surviving one in its place. A
// subclass that overrides Awake calls DontDestroySingleton<T>::Awake() first
// and returns when its object is no longer alive.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "framework/utilities/type_name.h"

namespace Brastel {

template <class T>
class DontDestroySingleton : public engine::Component {
public:
    using ReflectBase = engine::Component;
    static const engine::TypeInfo& StaticType() {
        return detail::TemplateTypeInfo<DontDestroySingleton<T>, engine::Component>();
    }
    const engine::TypeInfo& ClassInfo() const override { return StaticType(); }

    // Null while no live instance is registered.
    static T* Instance() { return instance_.get(); }

    void Awake() override {
        engine::GameObject* go = gameObject();
        engine::World* world = go ? go->world() : nullptr;
        if (!instance_) {
            instance_.Reset(static_cast<T*>(this));
            if (world) world->DontDestroyOnLoad(go);
        } else if (instance_.get() != this && world) {
            world->Destroy(go);
        }
    }

protected:
    DontDestroySingleton() = default;

private:
    inline static engine::Ref<T> instance_;
};

}  // namespace Brastel
