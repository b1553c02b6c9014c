/*
 * Registers the 3D body component for reflection and forwards its calls to the physics module that
 * holds the simulated body. While there is no valid body, AddForce queues its force, and
 * IsSleeping and ResetCenterOfMass fall back to defaults. Switching on or off only touches the
 * component in its world, while destruction makes the module forget it.
 */
#include "engine/physics/rigidbody.h"

#include <limits>

#include "engine/core/state_snapshot.h"
#include "engine/core/world.h"
#include "engine/physics/physics_module.h"
#include "engine/core/reflection.h"

namespace engine {

namespace {

// The bodies a state snapshot hashes, in the world's index of bodies.
void ListSnapshotBodies(const World& world, std::vector<BodyState>& out) {
    // Bodies that aren't alive are counted too, so this is an upper bound on what gets appended
    // after the entries out already holds.
    out.reserve(out.size() + world.Components<Rigidbody>().size());
    for (const Rigidbody* b : world.Components<Rigidbody>())
        if (b->IsAlive()) out.push_back({b->gameObject(), b->velocity, b->angularVelocity, b->isKinematic});
}
// Installed beside the class's table, as the program starts.
[[maybe_unused]] const bool kSnapshotBodiesInstalled = (SetSnapshotBodies(&ListSnapshotBodies), true);

}  // namespace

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
    // A stale handle counts as no body: the force is queued with its mode.
    if (module_ && module_->world().IsValid(body_))
        module_->world().AddForce(body_, force, mode);
    else
        pendingForces_.emplace_back(force, mode);
}

void Rigidbody::ResetCenterOfMass() {
    comSet_ = false;
    if (module_ && module_->world().IsValid(body_)) {
        module_->world().ResetCenterOfMass(body_);
        // Both copies take the same value, so the reset isn't mistaken for a centre set by code,
        // which shows as a difference from knownCom_.
        centerOfMass = knownCom_ = module_->world().GetCenterOfMass(body_);
    } else {
        centerOfMass = knownCom_ = Vec3{};
    }
}

bool Rigidbody::IsSleeping() const {
    // Without a body the answer is false, so false alone doesn't mean that a body is awake.
    return module_ && module_->world().IsValid(body_) && !module_->world().IsAwake(body_);
}

void Rigidbody::WakeUp() {
    if (module_) module_->world().WakeUp(body_);
}

}  // namespace engine
