// The Bullet side of PhysicsWorld: records behind the handles and the
// library objects they own. Included only by the physics .cpp files.
//
// Layout of a body in the library's world:
// - one btRigidBody for all its enabled solid shapes: the primitive itself when
//   there is one shape without a local rotation, otherwise a compound whose
//   children are placed around the centre of mass. Its frame is the body pose
//   shifted by `offset` (body-local, no rotation).
// - one response-less collision object per enabled trigger shape, kept at the
//   shape's world pose, so trigger overlaps are tracked per shape and never
//   push anything.
#pragma once

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <memory>
#include <vector>

#include "engine/core/block_memory.h"
#include "engine/physics/contact_diff.h"
#include "engine/physics/internal/physics_world.h"

namespace engine {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }

// Broadphase groups; the masks make solid pairs need a dynamic side.
enum : int {
    kGroupDynamic = 1,
    kGroupKinematic = 2,
    kGroupStatic = 4,
    kGroupTrigger = 8,
    kGroupAll = 15,
};

constexpr uint32_t kNoSlot = UINT32_MAX;
constexpr float kMinExtent = 1e-3f;  // m; smaller shape sizes are raised to it

// Where the library's shape origin sits in body space: a heightfield is
// centred on its bounds, our grids start at their corner.
Vec3 ShapeOrigin(const ShapeDesc& d);
// The library shape for a description; a terrain's samples (in metres) go to
// `heights`, which must outlive the shape.
std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& d, std::vector<float>& heights);

struct ShapeRec {
    ShapeDesc desc;
    BodyHandle body;
    uint64_t serial = 0;  // creation order, the stable key of contact pairs
    std::unique_ptr<btCollisionShape> shape;           // while enabled
    std::unique_ptr<btCollisionObject> triggerObject;  // while enabled and a trigger
    std::vector<float> heights;                        // terrain samples in metres, read in place by Bullet
};

struct WheelRec {
    WheelDesc desc;
    BodyHandle body;
    float motorTorque = 0, brakeTorque = 0, steerDegrees = 0;
};


// Wheel rays see the solid shapes of every other body.
class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(const PhysicsWorld::Impl& w, uint32_t body) : w_(w), body_(body) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
    const PhysicsWorld::Impl& w_;
    uint32_t body_;
};

struct BodyRec {
    bool comSet = false;
    Vec3 com;     // the explicit centre of mass when comSet
    Vec3 offset;  // body-local origin of the rigid body's frame
    std::unique_ptr<btCompoundShape> compound;
    // (The lists take kept blocks: bodies come and go all through play.)
    BlockVector<uint32_t> shapes;    // shape slots in creation order
    BlockVector<uint32_t> children;  // compound child index -> shape slot
    uint32_t single = kNoSlot;       // shape slot used directly as the rigid body's shape
    uint32_t solidLayers = 0;        // layer bits of the enabled solid shapes
    std::vector<uint32_t> wheels;    // wheel slots in creation order
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    bool vehicleDriven = false;  // driven at each step (the chassis is dynamic)
    bool parked = false;         // kept out of the library's world (SetBodyParked)
    Quat unitRotation;           // see basisFrom
    // From here to the end, together with the slot's own flags after it,
    // what moving a kinematic body reads (SetBodyPose): a conveyor moves
    // every one of them at every step.
    BodyDesc desc;  // pose fields unused: the rigid body holds the pose
    std::unique_ptr<btRigidBody> rigid;
    // A kinematic body moved along a conveyor gets a new position at every
    // step but mostly the same rotation: while `basisFrom` holds, the rigid
    // body's basis (copied in `basis`, so a move writes the rigid body
    // without first waiting to read it) and `unitRotation` were made from
    // the rotation `given`, bit for bit, and a pose with that rotation reuses
    // them, and `turnedOffset` (unitRotation * offset).
    bool basisFrom = false;
    Quat given;
    Vec3 turnedOffset;
    btMatrix3x3 basis = btMatrix3x3::getIdentity();
    BlockVector<uint32_t> triggers;  // shape slots with a trigger object in the world
};

// Admits a broadphase pair when the group masks agree and the two objects
// belong to different bodies (a body's trigger objects never see the body).
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return a->getUserIndex() != b->getUserIndex();
    }
};

// Two shapes touching after a step.
struct PairState : ContactPairKey {
    ShapeHandle a, b;  // a has serial lo
    Vec3 point, normal;
    float distance = 0;
};

struct RawHit {
    const btCollisionObject* object = nullptr;
    uint32_t shape = kNoSlot;
    float fraction = 1;
    btVector3 normal{0, 1, 0};
};

// Puts the library's allocations on the engine's kept blocks (physics_memory.cpp).
// Once per process, before the library's first object; later calls do nothing.
void UseKeptMemoryForBullet();
// Makes the next few sizes of each large list the library holds ready, so
// that its growth in the play that follows finds them kept; within a fixed
// budget, so the reserve does not grow with the bodies.
void ReserveBulletMemory();
// Tells the reserve which of the library's blocks are its fixed pools
// (they never grow, so they get no next sizes). Once per world, after the
// configuration is made.
void KeepFixedPools(btDefaultCollisionConfiguration& config);

// The library's solver with room made in advance in its per-step pools,
// which otherwise grow the first time a step has more contacts than any
// before.
class KeptSolver : public btSequentialImpulseConstraintSolver {
public:
    // Room for `bodies` solver bodies and `contacts` contact points.
    void Reserve(int bodies, int contacts);
};

// The library's world, but a kinematic body whose rotation is the one it
// had at the last step (a body that only slides, as everything riding the
// conveyor) gets its velocities without the library's work on rotations
// (the turn between two bases as a quaternion and its angle): its angular
// velocity is zero and its linear one the library's own formula.
class KeptWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void saveKinematicState(btScalar timeStep) override;
};

// The library's fixed pools of contact manifolds and of collision
// algorithms hold one of each per pair of bodies near enough to touch, and
// are written through in full when a world is made: its own 4,096 of each
// (4.4 MB) were most of a headless start's page faults. The shipped scenes
// peak at 77 such pairs (25 levels autoplayed); past the pools the library
// takes what it needs from its allocator (the kept blocks above).
inline constexpr int kPairPoolSize = 512;
btDefaultCollisionConstructionInfo PairPools();

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    btDefaultCollisionConfiguration config{PairPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    KeptSolver solver;
    KeptWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    btEmptyShape emptyShape;  // the rigid body's shape while it has no solid shape

    PhysicsPool<BodyRec, BodyTag> bodies{"body"};
    PhysicsPool<ShapeRec, ShapeTag> shapes{"shape"};
    PhysicsPool<WheelRec, WheelTag> wheels{"wheel"};
    uint64_t nextSerial = 1;
    uint64_t steps = 0;
    int triggerObjects = 0;  // in the world
    float lastDt = 0.02f;
    uint64_t* libraryClock = nullptr;  // see MeasureLibraryStep
    // Broadphase bounds lag behind bodies moved by a step or by a kinematic
    // move until refreshed.
    mutable bool boundsStale = false;
    // Slots of the bodies that simulate or sense (dynamic, or with triggers),
    // for LiveBounds; made again after bodies changed.
    mutable std::vector<uint32_t> live;
    mutable bool liveStale = true;
    uint64_t liveVersion = 0;  // counts the changes of the set and its bounds' shapes
    void LiveChanged() {
        liveStale = true;
        ++liveVersion;
    }

    ContactDiff<PairState, ContactEvent> contacts;

    // --- bodies (physics_world.cpp) ---
    void GetPose(const BodyRec& b, Vec3* p, Quat* q) const;
    // The world bounds of the body's solid shapes and trigger objects as the
    // library holds them; false when it has none.
    bool Bounds(const BodyRec& b, btVector3* mn, btVector3* mx) const;
    // The slots of `live`, made again first when stale.
    const std::vector<uint32_t>& Live() const;
    void Detach(BodyRec& b);
    // Rebuilds the body's library objects from its enabled shapes, keeping its pose.
    void Rebuild(uint32_t slot, Vec3 pos, Quat rot);
    void Rebuild(uint32_t slot);
    // Puts the body's trigger objects at its pose; without `refreshBounds`
    // their broadphase bounds wait for the next step or query.
    void SyncTriggers(BodyRec& b, bool refreshBounds);
    void WakeAround(const btVector3& mn, const btVector3& mx);
    void ApplyGravity(BodyRec& b);
    // Drops the shape's contacts; with `report`, they end at the next step.
    void ForgetPairs(uint64_t serial, bool report = false);

    // --- contacts (physics_contacts.cpp) ---
    uint32_t ShapeOf(const btCollisionObject* o, int childIndex) const;
    void ForgetTriggerPoints();
    void TrackContacts();

    // --- casts (physics_casts.cpp) ---
    bool Cast(const btVector3& from, const btVector3& to, uint32_t layerMask, bool hitTriggers,
              uint32_t excludeBody, RawHit* hit) const;

    // --- wheels (physics_vehicle.cpp) ---
    void RebuildVehicle(uint32_t bodySlot);
    void DropVehicle(BodyRec& b);
    void PrepareWheels(float dt);  // applies wheel inputs and runs the suspension
};

}  // namespace engine
