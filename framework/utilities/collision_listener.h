// CollisionListener: a scene component that relays the 3D physics contacts
// of its object as four events (CollisionListener2D, collision_listener2d.h,
// does the same for 2D physics), so code elsewhere can react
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
// come from the physics step, on the main thread. The trigger-exit event is
// spelt TriggetExitEvent: stored scenes and callers use that name.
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

}  // namespace Brastel
