/*
 * Forwards each 3D contact callback to its matching event within the same call, passing on only
 * the other side's transform, so subscribers get no contact details; nothing is remembered between
 * an enter and its exit.
 */
#include "framework/utilities/collision_listener.h"

#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/core/reflection.h"

namespace Brastel {

ENGINE_REGISTER(CollisionListener) {}

void CollisionListener::OnCollisionEnter(const engine::Collision& c) { CollisionEnterEvent.Invoke(c.transform()); }
void CollisionListener::OnCollisionExit(const engine::Collision& c) { CollisionExitEvent.Invoke(c.transform()); }
void CollisionListener::OnTriggerEnter(engine::Collider& other) { TriggerEnterEvent.Invoke(other.transform()); }
void CollisionListener::OnTriggerExit(engine::Collider& other) { TriggetExitEvent.Invoke(other.transform()); }

}  // namespace Brastel
