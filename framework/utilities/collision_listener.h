// CollisionListener / CollisionListener2D: scene components that relay the
// physics contacts of their object as four events, so code elsewhere can react
// to a collider without writing a component of its own.
//
//   auto* l = door->GetComponent<Brastel::CollisionListener>();
//   l->TriggerEnterEvent.Add(this, &Alarm::Ring);   // void Ring(engine::Transform*)
//   ...
//   l->TriggerEnterEvent.Remove(this, &Alarm::Ring);
//
// Each event carries the transform the engine reports for the other side: for
// a collision, the other rigid body's object (the other collider's when it has
// none); for a trigger, the other collider's object. The transform is owned by
// the scene and is only safe to use during the call; it can be null when a
// callback destroyed the other side. Subscribers run synchronously in
// subscription order; an event without subscribers does nothing. Callbacks
// come from the physics step, on the main thread. The trigger-exit events are
// spelt TriggetExitEvent(2D): stored scenes and callers use that name.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/transform.h"

namespace Brastel {

class CollisionListener : public engine::Component {
    ENGINE_OBJECT(CollisionListener, engine::Component)
public:
    using Callback = engine::Delegate<engine::Transform*>;

    engine::Event<engine::Transform*> CollisionEnterEvent;
    engine::Event<engine::Transform*> CollisionExitEvent;
    engine::Event<engine::Transform*> TriggerEnterEvent;
    engine::Event<engine::Transform*> TriggetExitEvent;

    void OnCollisionEnter(const engine::Collision& c) override;
    void OnCollisionExit(const engine::Collision& c) override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

class CollisionListener2D : public engine::Component {
    ENGINE_OBJECT(CollisionListener2D, engine::Component)
public:
    using Callback = engine::Delegate<engine::Transform*>;

    engine::Event<engine::Transform*> CollisionEnterEvent2D;
    engine::Event<engine::Transform*> CollisionExitEvent2D;
    engine::Event<engine::Transform*> TriggerEnterEvent2D;
    engine::Event<engine::Transform*> TriggetExitEvent2D;

    void OnCollisionEnter2D(const engine::Collision2D& c) override;
    void OnCollisionExit2D(const engine::Collision2D& c) override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;
};

}  // namespace Brastel
