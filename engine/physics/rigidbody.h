// A 3D body moved by the physics; its object's transform follows it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/internal/handle.h"
#include "engine/physics/physics.h"

ENGINE_ENUM(engine::ForceMode, {"Force", 0}, {"Acceleration", 1}, {"Impulse", 2}, {"VelocityChange", 3})

namespace engine {

struct BodyTag;
class PhysicsModule;

// The colliders on its object and below it (down to the next Rigidbody) are
// its shapes. Without the object active there is no body.
//
// Fields may be set by scene files and by code at any time; the simulation
// takes them at the next physics step. After every step the transform gets
// the simulated pose and velocity/angularVelocity the simulated values.
// Moving the transform by code teleports a dynamic body; a kinematic one
// travels there during the next step, pushing dynamic bodies in its way.
// Nested dynamic bodies (one below another) are not supported.
class Rigidbody final : public Component {
    ENGINE_OBJECT(Rigidbody, Component)
public:
    float mass = 1;             // kg
    float drag = 0;             // fraction of velocity lost per second
    float angularDrag = 0.05f;  // same for spin
    bool useGravity = true;
    bool isKinematic = false;
    Vec3 velocity;         // m/s of the centre of mass
    Vec3 angularVelocity;  // rad/s
    // Object-local. Follows the colliders (volume-weighted) until code or a
    // scene file sets it; ResetCenterOfMass goes back to that.
    Vec3 centerOfMass;

    // Dynamic bodies only; see ForceMode for the units. Before the body
    // exists (object not yet simulated) the force waits for it.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void ResetCenterOfMass();
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~Rigidbody() override;

private:
    friend class PhysicsModule;
    PhysicsModule* module_ = nullptr;  // the module that holds body_
    Handle<BodyTag> body_;
    // What the simulation was last told or last reported, to spot changes by code.
    Vec3 pose_;
    Quat rotation_;
    Vec3 knownVelocity_, knownAngularVelocity_, knownCom_;
    bool comSet_ = false;
    struct Synced {
        bool kinematic = false;
        float mass = 0;
        bool useGravity = false;
        float drag = 0, angularDrag = 0;
    };
    Synced synced_;          // the fields the body has now
    uint64_t syncedAt_ = 0;  // Transform::ChangeClock() when its pose was last compared
    uint64_t validAt_ = UINT64_MAX;  // the world's Removals() when body_ was last found valid
    std::vector<std::pair<Vec3, ForceMode>> pendingForces_;
    uint32_t group_ = 0;  // the module's group of its top-level object
};

}  // namespace engine
