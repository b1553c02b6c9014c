/*
 * Passes physics contacts on to subscribers as the transform of the other object, so listeners
 * needn't be components of the object that is touched. PlayerControls adds Touched and UnTouched
 * to the trigger events of the hips this way. The crushable and cylinder data it reads are
 * registered here too.
 */
#include "game/trigger_listener_component.h"

#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/render/texture.h"
#include "game/destructible.h"
#include "engine/core/reflection.h"

ENGINE_REGISTER(TriggerListenerComponent) {}
ENGINE_REGISTER(Destructible) {
    t.Field("Durability", &Destructible::Durability);
    // Zero is a valid kind, the one IsHarmful picks out.
    t.Field("Type", &Destructible::Type).Range(0, INT_MAX);
    t.Field("Hard", &Destructible::Hard);
    t.Field("EffectPrefab", &Destructible::EffectPrefab);
    t.Field("Texture", &Destructible::Texture);
    t.Field("Small", &Destructible::Small);
}
ENGINE_REGISTER(CilinderComponent) {
    t.Indexed();
    t.Field("Durability", &CilinderComponent::Durability);
}

void TriggerListenerComponent::OnCollisionEnter(const engine::Collision& c) { CollisionEnterEvent.Invoke(c.transform()); }
void TriggerListenerComponent::OnCollisionExit(const engine::Collision& c) { CollisionExitEvent.Invoke(c.transform()); }
void TriggerListenerComponent::OnTriggerEnter(engine::Collider& other) { TriggerEnterEvent.Invoke(other.transform()); }
void TriggerListenerComponent::OnTriggerExit(engine::Collider& other) { TriggerExitEvent.Invoke(other.transform()); }
