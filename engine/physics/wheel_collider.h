// A wheel with ray-cast suspension on the nearest Rigidbody above it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/internal/handle.h"

namespace engine {

struct WheelTag;
class PhysicsModule;
class Rigidbody;

// The wheel hangs from `center` (its centre with the suspension fully
// compressed, in the wheel object's space) straight down the body's up axis,
// by up to suspensionDistance. It is no collider: rays and contacts don't
// see it. Inputs are read at every physics step.
class WheelCollider final : public Component {
    ENGINE_OBJECT(WheelCollider, Component)
public:
    Vec3 center;
    float radius = 0.5f;               // m
    float suspensionDistance = 0.3f;   // m
    float suspensionSpring = 35000;    // N/m
    float suspensionDamper = 4500;     // N*s/m
    float friction = 1.5f;             // tyre grip coefficient
    float motorTorque = 0;             // N*m, positive drives forward
    float brakeTorque = 0;             // N*m; while braking, motorTorque is ignored
    float steerAngle = 0;              // degrees about the body's up axis, positive to the right

    // World pose of the wheel (steered and spun) as of the last physics step;
    // before the wheel is simulated, the pose of `center`.
    void GetWorldPose(Vec3& position, Quat& rotation) const;
    bool isGrounded() const;
    float rpm() const;
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~WheelCollider() override;

private:
    friend class PhysicsModule;
    PhysicsModule* module_ = nullptr;
    Handle<WheelTag> wheel_;
    Ref<Rigidbody> attached_;
    bool warned_ = false;  // "no Rigidbody above" logged once
};

}  // namespace engine
