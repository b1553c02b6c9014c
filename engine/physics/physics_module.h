// The physics service of an engine: owns the 3D and 2D physics worlds of its
// scene and runs them in the engine's physics steps.
//
// In each physics step, after the components' FixedUpdate: the scene's
// physics components are synced into the worlds (new, removed, switched,
// changed and moved ones: static colliders and kinematic bodies moved by code
// are pushed here), the worlds step, dynamic bodies write their poses and
// velocities back to their transforms and fields, and then the contact
// callbacks are delivered (3D, then 2D).
//
// Registered with the engine's module list (Engine::InstallModules adds it);
// PhysicsModule::Install adds it to one engine by hand (tests, tools).
#pragma once

#include <cstdint>
#include <map>

#include "engine/core/engine.h"
#include "engine/physics/internal/physics_world.h"
#include "engine/physics/internal/physics_world2d.h"

namespace engine {

class Collider;
class Collider2D;
class Rigidbody;
class Rigidbody2D;
class WheelCollider;

class PhysicsModule final : public Module {
public:
    explicit PhysicsModule(Engine& engine) : Module(engine) {}
    ~PhysicsModule() override;

    // Adds the module to `engine` unless it has one; returns the engine's module.
    static PhysicsModule* Install(Engine& engine);
    // The module of Engine::Current(); null when there is none.
    static PhysicsModule* Current();

    const char* Name() const override { return "physics"; }
    int Order() const override { return -100; }
    void PhysicsStep(float dt) override;

    PhysicsWorld& world() { return world_; }
    PhysicsWorld2D& world2d() { return world2d_; }

    // Brings the worlds up to date with the scene. Without `poses`, transforms
    // moved by code are left for the next step (what queries do).
    void Sync(bool poses);
    // Sync(false) when components appeared, went or switched since the last sync.
    void SyncIfChanged();

    // Used by the components.
    void Forget(Rigidbody* rb);
    void Forget(Collider* c);
    void Forget(WheelCollider* w);
    void Forget(Rigidbody2D* rb);
    void Forget(Collider2D* c);

private:
    struct StaticBody {
        BodyHandle body;
        Ref<GameObject> object;
        int users = 0;
        Vec3 position;
        Quat rotation;
    };
    struct StaticBody2D {
        Body2DHandle body;
        Ref<GameObject> object;
        int users = 0;
        Vec2 position;
        float angle = 0;
    };

    // Changes whenever a physics component of the scene appears, goes or
    // switches on or off.
    uint64_t SceneVersion() const;
    // The nearest Rigidbody on the component's object or above, if it has a body.
    Rigidbody* OwnerOf(const Component& c);
    Rigidbody2D* OwnerOf2D(const Component& c);
    void SyncBodies(bool poses);
    void SyncColliders();
    void SyncWheels();
    void SyncStatics(bool poses);
    void Pull();
    void Deliver();
    BodyHandle StaticFor(Collider* c);
    void ReleaseStatic(int64_t owner);
    void Unhook(Collider* c, ContactRemoval how);

    void Sync2D(bool poses);
    void Pull2D();
    void Deliver2D();
    Body2DHandle StaticFor(Collider2D* c);
    void ReleaseStatic2D(int64_t owner);
    void Unhook(Collider2D* c, ContactRemoval how);

    PhysicsWorld world_;
    PhysicsWorld2D world2d_;
    std::map<int64_t, StaticBody> statics_;  // by object instance id: creation order
    std::map<int64_t, StaticBody2D> statics2d_;
    uint64_t syncedVersion_ = 0;
};

}  // namespace engine
