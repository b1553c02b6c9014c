// Base of scene components: behaviour attached to a scene object.
//
// Lifetime: a component is owned by its GameObject and destroyed with it.
// Callbacks come from the engine's main loop, in ascending execution order of
// the component's class (see ENGINE_REGISTER ... t.ExecutionOrder(n)).
#pragma once

#include <concepts>
#include <type_traits>
#include <typeinfo>

#include "engine/core/object.h"
#include "engine/core/reflection_decl.h"

namespace engine {

class Engine;
class GameObject;
class Transform;
class Collider;
class Collision;
class Collider2D;
class Collision2D;

class Component : public Object {
    ENGINE_OBJECT(Component, Object)
public:
    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // The engine of this component's world (not merely the current one).
    // Throws std::logic_error for a component outside any world (one on a
    // template's prototype).
    Engine& engine() const;

    // A disabled component gets no Update or FixedUpdate.
    bool enabled = true;
    // Enabled, alive, started and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Once, when the component first exists on an active object. All Awakes of
    // a loaded scene run before any Start.
    virtual void Awake() {}
    // Once, before the first Update or FixedUpdate, ordered by execution order.
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // When the component or its object is destroyed (also at scene unload).
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}

    // Physics contacts on this component's object (delivered after a physics step).
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

private:
    friend class GameObject;
    friend class World;
    friend class ComponentIndex;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledNotified_ = false;  // OnEnable sent and OnDisable not yet
    uint64_t seq_ = 0;              // creation order, ties in execution order
    bool indexed_ = false;          // listed in its world's indices
    // Where it sits in each index of ClassInfo().worldIndices, in that order.
    uint32_t indexSlots_[kMaxWorldIndices] = {};
};

// `c` as a T (a class derived from T, or implementing interface T), or null.
// A registered component class is matched by its reflection table (a walk
// up the base pointers); only classes without a table of their own
// (interfaces, unregistered subclasses) pay for a dynamic_cast.
namespace detail {
// `t` when it is the table of exactly the C++ class `cpp`, else null. Out of
// line, like ClassIsA, so this header needs no class table definitions.
const TypeInfo* ExactTable(const TypeInfo& t, const std::type_info& cpp);
bool ClassIsA(const Component& c, const TypeInfo& t);
}  // namespace detail

template <class T>
T* ComponentAs(Component* c) {
    if constexpr (std::is_base_of_v<Component, T> && requires {
                      { T::StaticType() } -> std::same_as<const TypeInfo&>;
                  }) {
        // A subclass without ENGINE_OBJECT inherits its base's table.
        static const TypeInfo* own = detail::ExactTable(T::StaticType(), typeid(T));
        if (own) return detail::ClassIsA(*c, *own) ? static_cast<T*>(c) : nullptr;
    }
    return dynamic_cast<T*>(c);
}

}  // namespace engine
