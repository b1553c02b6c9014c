// Turns the engine's contact callbacks on its object into four events that
// carry the other object's transform.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/transform.h"

class TriggerListenerComponent : public engine::Component {
    ENGINE_OBJECT(TriggerListenerComponent, engine::Component)
public:
    using Callback = engine::Delegate<engine::Transform*>;

    // The other body of a collision: its rigid body's object, or its collider's.
    engine::Event<engine::Transform*> CollisionEnterEvent;
    engine::Event<engine::Transform*> CollisionExitEvent;
    // The other collider's object.
    engine::Event<engine::Transform*> TriggerEnterEvent;
    engine::Event<engine::Transform*> TriggerExitEvent;

    void OnCollisionEnter(const engine::Collision& c) override;
    void OnCollisionExit(const engine::Collision& c) override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};
