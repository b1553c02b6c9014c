#include "engine/physics/rigidbody.h"

#include <limits>

#include "engine/core/world.h"
#include "engine/physics/physics_module.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(Rigidbody) {
    t.Indexed();
    t.Field("mass", &Rigidbody::mass).Range(0, std::numeric_limits<float>::max());
    t.Field("drag", &Rigidbody::drag);
    t.Field("angularDrag", &Rigidbody::angularDrag);
    t.Field("useGravity", &Rigidbody::useGravity);
    t.Field("isKinematic", &Rigidbody::isKinematic);
    t.Field("velocity", &Rigidbody::velocity);
    t.Field("angularVelocity", &Rigidbody::angularVelocity);
    t.Field("centerOfMass", &Rigidbody::centerOfMass);
    t.Method("AddForce", &Rigidbody::AddForce);
    t.Method("WakeUp", &Rigidbody::WakeUp);
}

// Switching on or off changes what the physics should hold.
void Rigidbody::OnEnable() { gameObject()->world()->Touch(*this); }
void Rigidbody::OnDisable() { gameObject()->world()->Touch(*this); }

void Rigidbody::OnDestroy() {
    if (module_) module_->Forget(this);
}

Rigidbody::~Rigidbody() {
    if (module_) module_->Forget(this);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (module_ && module_->world().IsValid(body_))
        module_->world().AddForce(body_, force, mode);
    else
        pendingForces_.emplace_back(force, mode);
}

void Rigidbody::ResetCenterOfMass() {
    comSet_ = false;
    if (module_ && module_->world().IsValid(body_)) {
        module_->world().ResetCenterOfMass(body_);
        centerOfMass = knownCom_ = module_->world().GetCenterOfMass(body_);
    } else {
        centerOfMass = knownCom_ = Vec3{};
    }
}

bool Rigidbody::IsSleeping() const {
    return module_ && module_->world().IsValid(body_) && !module_->world().IsAwake(body_);
}

void Rigidbody::WakeUp() {
    if (module_) module_->world().WakeUp(body_);
}

}  // namespace engine
