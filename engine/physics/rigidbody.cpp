#include "engine/physics/rigidbody.h"

#include "engine/physics/internal/physics_registry.h"
#include "engine/physics/physics_module.h"

namespace engine {

ENGINE_REGISTER(Rigidbody) {
    t.Field("mass", &Rigidbody::mass);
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

void Rigidbody::Awake() { PhysicsRegistry::Get().Add(PhysicsRegistry::Get().rigidbodies, this); }
void Rigidbody::OnEnable() { ++PhysicsRegistry::Get().version; }
void Rigidbody::OnDisable() { ++PhysicsRegistry::Get().version; }

void Rigidbody::OnDestroy() {
    if (module_) module_->Forget(this);
    PhysicsRegistry::Get().Remove(PhysicsRegistry::Get().rigidbodies, this);
}

Rigidbody::~Rigidbody() {
    if (module_) module_->Forget(this);
    PhysicsRegistry::Get().Remove(PhysicsRegistry::Get().rigidbodies, this);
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
