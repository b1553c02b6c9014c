// CollisionListener2D: CollisionListener (collision_listener.h) for the 2D
// physics: the same four events, named with a 2D at the end, under the same
// rules. The trigger-exit event is spelt TriggetExitEvent2D: stored scenes and
// callers use that name. Built where the engine has its 2D physics (not in
// the web page's build).
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/transform.h"

namespace Brastel {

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
