/*
 * Turns each physics callback into one event call on the same component, synchronously and without
 * keeping any state between contacts.
 */
#include "framework/utilities/collision_listener.h"

#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics2d.h"
#include "engine/core/reflection.h"

namespace Brastel {

// With no members listed, ReflectionExtensions cannot fetch the events by name; subscribers need
// the typed component.
ENGINE_REGISTER(CollisionListener) {}
ENGINE_REGISTER(CollisionListener2D) {}

// Only the transform is passed on; other contact details in `c` stay behind.
void CollisionListener::OnCollisionEnter(const engine::Collision& c) { CollisionEnterEvent.Invoke(c.transform()); }
void CollisionListener::OnCollisionExit(const engine::Collision& c) { CollisionExitEvent.Invoke(c.transform()); }
void CollisionListener::OnTriggerEnter(engine::Collider& other) { TriggerEnterEvent.Invoke(other.transform()); }
void CollisionListener::OnTriggerExit(engine::Collider& other) { TriggetExitEvent.Invoke(other.transform()); }

// The 2D callbacks feed their own events, so a CollisionListener on the same object does not relay
// them.
void CollisionListener2D::OnCollisionEnter2D(const engine::Collision2D& c) {
    CollisionEnterEvent2D.Invoke(c.transform());
}
void CollisionListener2D::OnCollisionExit2D(const engine::Collision2D& c) { CollisionExitEvent2D.Invoke(c.transform()); }
void CollisionListener2D::OnTriggerEnter2D(engine::Collider2D& other) { TriggerEnterEvent2D.Invoke(other.transform()); }
void CollisionListener2D::OnTriggerExit2D(engine::Collider2D& other) { TriggetExitEvent2D.Invoke(other.transform()); }

}  // namespace Brastel
