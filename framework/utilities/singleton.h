// Singleton<T>: a base for a scene component class T of which the scene has
// one registered instance, reachable as T::Instance().
//
//   class Score : public Brastel::Singleton<Score> {
//       ENGINE_OBJECT(Score, Brastel::Singleton<Score>)
//   };
//
// The first instance to wake (Awake) while no live one is registered becomes
// Instance; a later one lives on unregistered and Instance keeps the first.
// Instance is a non-owning handle: it reads null once its object is
// destroyed (with its scene, say), so the first instance of the next scene
// registers itself. A subclass that overrides Awake calls Singleton<T>::Awake()
// first.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "framework/utilities/type_name.h"

namespace Brastel {

template <class T>
class Singleton : public engine::Component {
public:
    using ReflectBase = engine::Component;
    static const engine::TypeInfo& StaticType() { return detail::TemplateTypeInfo<Singleton<T>, engine::Component>(); }
    const engine::TypeInfo& ClassInfo() const override { return StaticType(); }

    // Null while no live instance is registered.
    static T* Instance() { return instance_.get(); }

    void Awake() override {
        if (!instance_) instance_.Reset(static_cast<T*>(this));
    }

protected:
    Singleton() = default;

private:
    inline static engine::Ref<T> instance_;
};

}  // namespace Brastel
