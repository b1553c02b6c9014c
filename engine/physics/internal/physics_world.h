// The 3D physics service of one scene (engine internal; game code uses the
// components). It owns every simulated body, shape and wheel; callers hold
// generation-checked handles that read as stale once the object is removed.
//
// Units: metres, kilograms, seconds, newtons; angles in degrees where a name
// says so. A body's pose is the pose of the scene object it stands for; shapes
// sit at a pose relative to it (scale already applied to their sizes).
//
// Stepping is deterministic: Step(dt) runs exactly one solver step, and the
// same sequence of calls produces the same poses and the same events in the
// same order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/internal/handle.h"
#include "engine/physics/internal/height_field.h"
#include "engine/physics/physics.h"
#include "engine/physics/world_types.h"

namespace engine {

struct BodyTag;
struct ShapeTag;
struct WheelTag;
using BodyHandle = Handle<BodyTag>;
using ShapeHandle = Handle<ShapeTag>;
using WheelHandle = Handle<WheelTag>;

enum class ShapeType : uint8_t { Box, Sphere, Capsule, Terrain };

struct BodyDesc {
    BodyType type = BodyType::Dynamic;
    Vec3 position;
    Quat rotation;
    float mass = 1;  // kg, dynamic bodies only
    bool useGravity = true;
    float linearDamping = 0;      // fraction of velocity lost per second
    float angularDamping = 0.05f;
    uint64_t user = 0;  // opaque to the service, returned with events and hits
};

// A field added here must also be reset by Blank in physics_sync.cpp, which
// sets a kept description back to these defaults.
struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    Vec3 center;    // relative to the body pose
    Quat rotation;  // relative to the body pose
    Vec3 size{1, 1, 1};  // box: full extents
    float radius = 0.5f;  // sphere, capsule
    float height = 2;     // capsule: end to end, caps included
    int axis = 1;         // capsule: 0 x, 1 y, 2 z
    HeightField terrain;  // terrain: copied; the grid's corner is at `center`
    bool enabled = true;
    bool trigger = false;  // reports overlaps, never pushes
    int layer = 0;         // 0..31, for query masks
    float friction = 0.6f;     // a body with several shapes uses its first solid one's
    float restitution = 0.0f;  // 0..1
    uint64_t user = 0;
};

struct WheelDesc {
    Vec3 center;  // body-local wheel centre with the suspension fully compressed
    float radius = 0.5f;
    float suspensionDistance = 0.3f;  // m the wheel hangs below `center` at most
    float suspensionSpring = 35000;   // N/m
    float suspensionDamper = 4500;    // N*s/m
    float friction = 1.5f;            // tyre grip, a friction coefficient
};

struct CastHit {
    Vec3 point;
    Vec3 normal;  // unit surface normal at the point, facing the caster
    float distance = 0;  // from the cast origin
    BodyHandle body;
    ShapeHandle shape;
    uint64_t bodyUser = 0;
    uint64_t shapeUser = 0;
};

// A change of contact between two shapes since the previous step. `a` is the
// shape created first. Point and normal are where the pair touched (for an
// end, where it last touched); the normal points from b towards a.
struct ContactEvent {
    ContactEventType type;
    ShapeHandle a, b;
    BodyHandle bodyA, bodyB;
    uint64_t userA = 0, userB = 0;  // the shapes' user values
    Vec3 point;
    Vec3 normal;
};

// Result of a Raycast on the wheel's last step.
struct WheelContact {
    bool grounded = false;
    Vec3 point;
    Vec3 normal;
    float suspensionLength = 0;  // m below the compressed position
};

class PhysicsWorld {
public:
    // Two shapes count as touching while closer than this (m).
    static constexpr float kContactOffset = 0.01f;
    // Casts reach no further than this (m), whatever their max distance.
    static constexpr float kMaxCastDistance = 10000.0f;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SetGravity(Vec3 g);
    Vec3 gravity() const;

    // --- bodies ---
    BodyHandle AddBody(const BodyDesc& desc);
    // Removes the body with its shapes and wheels. False for a stale handle.
    bool RemoveBody(BodyHandle b, ContactRemoval how = ContactRemoval::Silent);
    bool IsValid(BodyHandle b) const;
    size_t BodyCount() const;
    // Room for several times the bodies and shapes there are, without growing.
    void ReserveStorage();
    // Counts the removals of bodies and shapes: a handle found valid while
    // this read N is valid while it reads N (a look without a call).
    uint64_t Removals() const { return removals_; }
    // Whether this world made the body handle, live or not: another world's
    // (a replaced module's) and a null one are not (a look without a call).
    bool Made(BodyHandle b) const { return b && b.owner == bodyOwner_; }

    BodyType GetBodyType(BodyHandle b) const;
    void SetBodyType(BodyHandle b, BodyType type);
    // Dynamic bodies teleport (velocity kept); kinematic ones arrive there at
    // the next step with the velocity of the move; static ones move at once
    // and wake the bodies around them.
    void SetBodyPose(BodyHandle b, Vec3 position, Quat rotation);
    void GetBodyPose(BodyHandle b, Vec3* position, Quat* rotation) const;
    void SetMass(BodyHandle b, float kg);
    float GetMass(BodyHandle b) const;
    void SetUseGravity(BodyHandle b, bool on);
    bool GetUseGravity(BodyHandle b) const;
    void SetDamping(BodyHandle b, float linear, float angular);
    void SetVelocity(BodyHandle b, Vec3 v);  // m/s at the centre of mass
    Vec3 GetVelocity(BodyHandle b) const;
    void SetAngularVelocity(BodyHandle b, Vec3 radPerSecond);
    Vec3 GetAngularVelocity(BodyHandle b) const;
    // Body-local. Until set, the volume-weighted centre of the solid shapes.
    void SetCenterOfMass(BodyHandle b, Vec3 local);
    void ResetCenterOfMass(BodyHandle b);
    Vec3 GetCenterOfMass(BodyHandle b) const;
    // Dynamic bodies only; applied at the centre of mass (see ForceMode).
    void AddForce(BodyHandle b, Vec3 v, ForceMode mode);
    // False while the body sleeps (it keeps its pose until woken).
    bool IsAwake(BodyHandle b) const;
    void WakeUp(BodyHandle b);
    uint64_t GetBodyUser(BodyHandle b) const;
    // A parked body is out of the library's world: it costs the step nothing,
    // meets nothing and no cast finds it, while its handle, shapes and
    // settings stay. Unparking puts it back at the given pose, at rest.
    // Dynamic bodies and bodies with wheels are never parked.
    void SetBodyParked(BodyHandle b, bool parked, Vec3 position = {}, Quat rotation = {});
    bool IsParked(BodyHandle b) const;
    // World bounds of the body's enabled shapes as the world holds them;
    // false for a stale handle or a body without shapes.
    bool GetBodyBounds(BodyHandle b, Vec3* min, Vec3* max) const;
    // The union of the bounds of what simulates or senses: dynamic bodies and
    // trigger shapes (unparked); `maxSpeed` the fastest dynamic body's speed
    // (m/s). False when there is none.
    bool LiveBounds(Vec3* min, Vec3* max, float* maxSpeed) const;
    // Changes whenever bodies are added, removed, parked, rebuilt or change type.
    uint64_t LiveVersion() const;

    // --- shapes ---
    // A terrain shape needs a valid grid (HeightField::Validate) and a static
    // body; otherwise the handle is null.
    ShapeHandle AddShape(BodyHandle b, const ShapeDesc& desc);
    // An end event reported for a removed shape carries its (then stale) handle.
    bool RemoveShape(ShapeHandle s, ContactRemoval how = ContactRemoval::Silent);
    // Puts the shape on another body with a new description, keeping its
    // handle and identity: contacts that go on report nothing.
    bool MoveShape(ShapeHandle s, BodyHandle to, const ShapeDesc& desc);
    bool IsValid(ShapeHandle s) const;
    // Replaces geometry, flags, layer and material. Contacts that stop (a shape
    // switched off, a trigger turned solid) end at the next step with events.
    // False (and no change) for a stale handle or an unusable terrain.
    bool UpdateShape(ShapeHandle s, const ShapeDesc& desc);
    const ShapeDesc* GetShapeDesc(ShapeHandle s) const;
    BodyHandle GetShapeBody(ShapeHandle s) const;
    void SetShapeEnabled(ShapeHandle s, bool enabled);

    // --- wheels (ray-cast suspension on a dynamic body) ---
    WheelHandle AddWheel(BodyHandle chassis, const WheelDesc& desc);
    bool RemoveWheel(WheelHandle w);
    bool IsValid(WheelHandle w) const;
    void SetWheelDesc(WheelHandle w, const WheelDesc& desc);
    // Torques in N*m; steer in degrees about the body's up axis, positive to the
    // right. While a wheel brakes its motor torque is ignored.
    void SetWheelInput(WheelHandle w, float motorTorque, float brakeTorque, float steerDegrees);
    // Wheel centre and rotation (steer, then spin about its axle) in world space.
    void GetWheelPose(WheelHandle w, Vec3* position, Quat* rotation) const;
    WheelContact GetWheelContact(WheelHandle w) const;
    // Wheel spin in revolutions per minute, positive rolling forward.
    float GetWheelRpm(WheelHandle w) const;

    // --- queries ---
    // Nearest hit of a ray against enabled shapes on layers in `layerMask`;
    // rays starting inside a shape do not hit it.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, bool hitTriggers,
                 CastHit* hit) const;
    bool Linecast(Vec3 from, Vec3 to, uint32_t layerMask, bool hitTriggers, CastHit* hit) const;

    // --- stepping ---
    // One step of dt seconds (no sub-steps, no interpolation), then the
    // contact events of that step replace the previous ones.
    void Step(float dt);
    // Ends first, then begins; each group ordered by the creation order of
    // the shapes (a, then b). Ends of shapes removed with ReportEnds since the
    // previous step are among them.
    const std::vector<ContactEvent>& Events() const;
    uint64_t StepCount() const;
    // While set, each Step adds the time spent in the library's own step to
    // *totalTicks, in StepTicks (benchmarks); null stops it. The total must
    // outlive that.
    void MeasureLibraryStep(uint64_t* totalTicks);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    uint64_t removals_ = 0;
    uint32_t bodyOwner_;
};

}  // namespace engine
