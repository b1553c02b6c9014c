/*
 * Relays each 2D contact callback to its own event as it arrives, reducing the collision or
 * collider to a transform, so a subscriber must tell contact kinds apart by the event it joined,
 * not the argument.
 */
#include "framework/utilities/collision_listener2d.h"

#include "engine/core/reflection.h"
#include "engine/physics2d/physics2d.h"

namespace Brastel {

ENGINE_REGISTER(CollisionListener2D) {}

void CollisionListener2D::OnCollisionEnter2D(const engine::Collision2D& c) {
    CollisionEnterEvent2D.Invoke(c.transform());
}
void CollisionListener2D::OnCollisionExit2D(const engine::Collision2D& c) { CollisionExitEvent2D.Invoke(c.transform()); }
void CollisionListener2D::OnTriggerEnter2D(engine::Collider2D& other) { TriggerEnterEvent2D.Invoke(other.transform()); }
void CollisionListener2D::OnTriggerExit2D(engine::Collider2D& other) { TriggetExitEvent2D.Invoke(other.transform()); }

}  // namespace Brastel
