// The 3D physics service of an engine: owns the physics world of its scene
// and runs it in the engine's physics steps (2D physics is a module of its
// own: engine/physics2d/physics2d_module.h).
//
// In each physics step, after the components' FixedUpdate: the scene's
// physics components are synced into the world (new, removed, switched,
// changed and moved ones: static colliders and kinematic bodies moved by code
// are pushed here), the world steps, dynamic bodies write their poses and
// velocities back to their transforms and fields, and then the contact
// callbacks are delivered. Groups of bodies moved by code that lie far from
// everything dynamic or sensing sit out of the world, parked (see Group
// below); casts bring them back first.
//
// Registered with the engine's module list (Engine::InstallModules adds it);
// PhysicsModule::Install adds it to one engine by hand (tests, tools).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/component_index.h"
#include "engine/core/engine.h"
#include "engine/core/block_memory.h"
#include "engine/physics/internal/physics_world.h"

namespace engine {

class Collider;
class Rigidbody;
class WheelCollider;

// The body of an object whose colliders have no Rigidbody on or above them:
// static until code moves the object, kinematic from then on. Shared by the
// colliders of the object.
struct ImplicitBody {
    // From kept blocks: static colliders come and go with what they sit on.
    static void* operator new(std::size_t n) { return TakeBlock(n); }
    static void operator delete(void* p, std::size_t n) noexcept { GiveBlock(p, n); }
    int64_t id = 0;  // the object's instance id
    BodyHandle body;
    Ref<GameObject> object;
    int users = 0;
    Vec3 position;  // the pose last pushed
    Quat rotation;
    bool moved = false;  // its object's world pose may have changed since pushed
    bool kinematic = false;  // made kinematic by a move
};

class PhysicsModule final : public Module {
public:
    // The most objects with a collider or a Rigidbody one scene file may
    // describe; a file with more is refused at load. Bodies that
    // all touch each other cost the library memory with the square of their
    // number (about 300 MB for 400), so the bound is on the count a file
    // can ask for at once; play may add more.
    static constexpr size_t kMaxSceneBodies = 1000;

    explicit PhysicsModule(Engine& engine) : Module(engine) {}
    ~PhysicsModule() override;

    // Adds the module to `engine` unless it has one; returns the engine's module.
    static PhysicsModule* Install(Engine& engine);
    // The module of Engine::Current(); null when there is none.
    static PhysicsModule* Current();

    const char* Name() const override { return "physics"; }
    int Order() const override { return -100; }
    void PhysicsStep(float dt) override;
    void ReserveStorage() override;

    PhysicsWorld& world() { return world_; }

    // What QueryTriggerInteraction::UseGlobal means for this engine's casts
    // (Physics::queriesHitTriggers()).
    bool queriesHitTriggers = true;

    // Brings the worlds up to date with the scene. Without `poses`, transforms
    // moved by code are left for the next step (what queries do).
    void Sync(bool poses);
    // Sync(false) when components appeared, went or switched since the last sync.
    void SyncIfChanged();
    // Puts every parked body back into the world at its object's pose (before
    // casts, which must find them).
    void WakeParked();
    // Bodies out of the library's world now because their group lies far
    // from everything dynamic or sensing (see Group below).
    size_t ParkedBodies() const;
    // 3D bodies the module keeps for the scene (parked ones included).
    size_t BodyCount() const;

    // Where the time of the physics steps goes, summed while measuring is on
    // (benchmarks; off by default). Seconds of wall time.
    struct StepTimes {
        int64_t steps = 0;
        double total = 0;      // the whole of PhysicsStep
        double library = 0;    // inside the physics library's own step
        double callbacks = 0;  // inside the components' contact callbacks
        // The layer's own work: syncing, contact tracking, write-back, delivery.
        double layer() const { return total - library - callbacks; }
    };
    // Turning it on starts the totals from zero.
    void MeasureSteps(bool on);
    StepTimes stepTimes() const;

    // Used by the components.
    void Forget(Rigidbody* rb);
    void Forget(Collider* c);
    void Forget(WheelCollider* w);

private:
    // Changes whenever a physics component of the scene appears, goes or
    // switches on or off.
    uint64_t SceneVersion() const;
    // The nearest Rigidbody on the component's object or above, if it has a body.
    Rigidbody* OwnerOf(const Component& c);
    void SyncBodies(bool poses);
    void AddBody(Rigidbody& rb);
    void UpdateBody(Rigidbody& rb, Transform* t, bool poses, uint64_t now);
    void SyncColliders();
    void SyncCollider(Collider& c, GameObject* g, Transform* t, uint64_t now);
    // Syncs a quiet collider whose fields, layer and scale keep the bits it
    // was last described from, and says so; false leaves it to SyncCollider.
    bool StillQuiet(Collider& c, const GameObject* g, const Transform* t, uint64_t now);
    void SyncWheels();
    void SyncImplicitBodies(bool poses);
    void SyncCentersOfMass();
    void Pull();
    void ReserveDelivery();
    // The implicit body of the collider's object, made on first use.
    ImplicitBody* ImplicitBodyOf(Collider& c);
    void ReleaseImplicit(ImplicitBody* s);
    void MarkMoved(ImplicitBody& s);
    void Unhook(Collider* c, ContactRemoval how);

    PhysicsWorld world_;
    std::vector<std::unique_ptr<ImplicitBody>> implicit_;  // by object instance id: creation order
    std::vector<ImplicitBody*> movedImplicit_;  // of them, those marked moved
    uint64_t sweptVersion_ = 0;   // SceneVersion() when implicit bodies were last swept
    uint64_t ownersEpoch_ = 0;    // bumped when a Rigidbody gets or loses its body
    bool comStale_ = false;       // shapes changed since centres of mass were read
    uint64_t syncedVersion_ = 0;
    // The indices SceneVersion sums, found once per world: the world keeps
    // each index for its lifetime.
    mutable const World* versionWorld_ = nullptr;
    mutable const ComponentIndex* versionIndices_[3] = {};  // Rigidbody, Collider, WheelCollider
    bool measuring_ = false;
    // The totals in the measuring clock's ticks (internal/scoped_clock.h),
    // and that clock's start for turning them into seconds.
    struct Ticks {
        int64_t steps = 0;
        uint64_t total = 0, library = 0, callbacks = 0;
    };
    Ticks ticks_;
    std::chrono::steady_clock::time_point measuredSince_;
    uint64_t measuredSinceTicks_ = 0;

    // The physics components under one top-level object. While the group only
    // holds bodies moved by code (kinematic, or static colliders) and lies far
    // from everything that simulates or senses, its bodies are parked: out of
    // the library's world, and the layer does not look at them until the
    // group moves inside itself, turns, changes its components, gets a body
    // that is no longer kinematic or a collider turned trigger, or comes near.
    // Other fields changed by code on a parked collider (its size, centre,
    // material) reach the world when the group comes back.
    struct Group {
        Transform* root = nullptr;
        BlockVector<Rigidbody*> bodies;  // in the scene's index order
        BlockVector<Collider*> colliders;
        bool parkable = true;  // no wheels
        bool parked = false;
        // While parked:
        struct Parked {
            BodyHandle body;
            Ref<GameObject> object;
        };
        BlockVector<Parked> out;
        BlockVector<char> active;  // of bodies, then colliders, when parked
        Vec3 min, max;             // world bounds then
        Vec3 rootPosition, rootScale;
        Quat rootRotation;
        uint64_t parkedAt = 0;  // Transform::ChangeClock() then
        Vec3 lastShift;         // of its top-level object since then, at the last step
        float travel = 0;       // m it went in the last step (at first: its bodies' speed then, per step)
        // A fresh group under `r`, keeping the lists' memory.
        void Reset(Transform* r);
    };
    void RebuildGroups();
    void RebuildActiveLists();
    void WakeGroups();
    void ParkGroups();
    void Park(Group& g);
    void Unpark(Group& g);
    void ActiveFlags(const Group& g, BlockVector<char>& into) const;

    std::vector<Group> groups_;
    // The groups before the last rebuild (then spare lists for the next) and
    // the rebuild's scratch, kept so that regrouping reuses their memory.
    std::vector<Group> oldGroups_;
    std::unordered_map<const Transform*, uint32_t, std::hash<const Transform*>, std::equal_to<const Transform*>,
                       BlockAllocator<std::pair<const Transform* const, uint32_t>>>
        groupAt_;
    BlockVector<char> activeScratch_;
    size_t parkedGroups_ = 0;
    uint64_t groupsVersion_ = UINT64_MAX;  // SceneVersion() when grouped
    uint64_t groupsReparent_ = 0;          // Transform::ReparentClock() then
    bool listsStale_ = true;
    size_t parkPhase_ = 0;  // which share of the groups ParkGroups looks at
    // The scene's Rigidbodies and Colliders in index order, less the parked,
    // with their objects and transforms (fixed for a component's life), so
    // the per-step passes need no out-of-line look-up of either.
    template <class C>
    struct Slot {
        C* component;
        GameObject* object;
        Transform* transform;
    };
    std::vector<Slot<Rigidbody>> activeBodies_;
    std::vector<Slot<Collider>> activeColliders_;
    ShapeDesc describing_;  // SyncCollider's description of the collider at hand
    float stepDt_ = 0.02f;
};

}  // namespace engine
