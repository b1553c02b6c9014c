// The 2D physics service of an engine: owns the 2D physics world of its scene
// (the x/y plane) and runs it in the engine's physics steps, after the 3D
// physics (engine/physics/physics_module.h), by the same rules: in each step
// the scene's 2D components are synced into the world (only what changed
// since the last look: transforms are read again only when their change
// stamps say they moved, fields only pushed when they differ from what the
// world holds), the world steps, dynamic bodies write their poses and
// velocities back, and then the 2D contact callbacks are delivered.
//
// Installed on use: the first 2D component switched on in an engine, or
// setting the 2D gravity, adds the module to that engine (Install), so an
// engine whose scenes have no 2D physics runs no 2D world at all. It is not
// in the engine's module list (Engine::InstallModules does not add it), and
// only the desktop build has it: the web page's build leaves this library
// and its physics library out, and a scene file there that names a 2D
// component is refused as naming a class the build does not know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "engine/core/block_memory.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics2d/internal/physics_world2d.h"

namespace engine {

class Collider2D;
class Rigidbody2D;

// The body of an object whose 2D colliders have no Rigidbody2D on or above
// them: static until code moves the object, kinematic from then on (as the
// 3D ImplicitBody). Shared by the colliders of the object.
struct ImplicitBody2D {
    Body2DHandle body;
    Ref<GameObject> object;
    int users = 0;
    Vec2 position;  // the pose last pushed: m, and degrees about z
    float angle = 0;
    uint64_t syncedAt = 0;  // Transform::ChangeClock() when the pose was last looked at
    bool kinematic = false;  // made kinematic by a move
};

class Physics2DModule final : public Module {
public:
    // The most objects with a 2D collider or a Rigidbody2D one scene file
    // may describe; a file with more is refused at load (as in 3D: bodies
    // that all touch each other cost memory with the square of their number).
    static constexpr size_t kMaxSceneBodies = 1000;

    explicit Physics2DModule(Engine& engine) : Module(engine) {}
    ~Physics2DModule() override;

    // Adds the module to `engine` unless it has one; returns the engine's
    // module. Added while the engine runs a hook of its modules (a 2D object
    // made in a contact callback), it steps from the next hook on.
    static Physics2DModule* Install(Engine& engine);
    // The module of Engine::Current(); null when there is none (no 2D
    // component was switched on there yet).
    static Physics2DModule* Current();

    const char* Name() const override { return "physics2d"; }
    // Just after the 3D physics (-100).
    int Order() const override { return -99; }
    void PhysicsStep(float dt) override;
    void ReserveStorage() override;

    PhysicsWorld2D& world() { return world_; }

    // Brings the world up to date with the scene. Without `poses`, transforms
    // moved by code are left for the next step.
    void Sync(bool poses);

    // Used by the components.
    void Forget(Rigidbody2D* rb);
    void Forget(Collider2D* c);

private:
    // The nearest Rigidbody2D on the component's object or above, if it has a body.
    Rigidbody2D* OwnerOf(const Component& c);
    void SyncBodies(bool poses);
    void AddBody(Rigidbody2D& rb);
    void UpdateBody(Rigidbody2D& rb, bool poses, uint64_t now);
    void SyncColliders();
    void SyncCollider(Collider2D& c, uint64_t now);
    void SyncImplicitBodies(bool poses);
    void Pull();
    // The implicit body of the collider's object, made on first use.
    Body2DHandle ImplicitBodyOf(Collider2D& c);
    void ReleaseImplicit(int64_t owner);
    void Unhook(Collider2D* c, ContactRemoval how);

    PhysicsWorld2D world_;
    std::map<int64_t, ImplicitBody2D> implicit_;  // by object instance id: creation order
    uint64_t ownersEpoch_ = 1;  // bumped when a Rigidbody2D gets or loses its body
};

}  // namespace engine
