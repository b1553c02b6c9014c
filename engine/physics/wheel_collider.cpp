/*
 * Exposes the wheel's settings to reflection and answers questions about its simulated state. The
 * simulation lives in the physics module, reached through module_ and the wheel_ handle. While
 * module_ is null, the queries fall back to the object's own transform, to not grounded, to zero
 * rpm and to a search up the hierarchy.
 */
#include "engine/physics/wheel_collider.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(WheelCollider) {
    t.Indexed();
    t.Field("center", &WheelCollider::center);
    t.Field("radius", &WheelCollider::radius);
    t.Field("suspensionDistance", &WheelCollider::suspensionDistance);
    t.Field("suspensionSpring", &WheelCollider::suspensionSpring);
    t.Field("suspensionDamper", &WheelCollider::suspensionDamper);
    t.Field("friction", &WheelCollider::friction);
    t.Field("motorTorque", &WheelCollider::motorTorque);
    t.Field("brakeTorque", &WheelCollider::brakeTorque);
    t.Field("steerAngle", &WheelCollider::steerAngle);
}

// Switching on or off changes what the physics should hold.
void WheelCollider::OnEnable() { gameObject()->world()->Touch(*this); }
void WheelCollider::OnDisable() { gameObject()->world()->Touch(*this); }

void WheelCollider::OnDestroy() {
    if (module_) module_->Forget(this);
}

// Repeats the call in OnDestroy, so the module lets go of this object even when it is deleted
// without OnDestroy having run.
WheelCollider::~WheelCollider() {
    if (module_) module_->Forget(this);
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
    if (module_ && module_->world().IsValid(wheel_)) {
        module_->world().GetWheelPose(wheel_, &position, &rotation);
        return;
    }
    position = transform()->TransformPoint(center);
    rotation = transform()->rotation();
}

bool WheelCollider::isGrounded() const {
    return module_ && module_->world().GetWheelContact(wheel_).grounded;
}

float WheelCollider::rpm() const { return module_ ? module_->world().GetWheelRpm(wheel_) : 0.0f; }

Rigidbody* WheelCollider::attachedRigidbody() const {
    // With a module set, the stored body is the answer, even when it is null; the hierarchy is not
    // searched again.
    if (module_) return attached_.get();
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

}  // namespace engine
