// The state snapshot hashes each object's physics body, which the core knows
// only through the lister the physics module installs: a lister that went
// missing would leave every body out of the checkpoints, and replays that
// went apart in their bodies alone would still read as equal.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/state_snapshot.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

namespace {

// An object without a body, then one with a body, in an engine of its own.
struct BodyScene {
    Engine engine;
    Rigidbody* body = nullptr;
    BodyScene() {
        EngineScope scope(engine);
        PhysicsModule::Install(engine);
        engine.world().CreateObject("Still");
        body = engine.world().CreateObject("Box")->AddComponent<Rigidbody>();
    }
    StateSnapshot Take() { return StateSnapshot::Take(engine, {}, true); }
};

TEST(StateSnapshotBodies, EachBodyFieldIsHashedAndNamed) {
    const struct Case {
        const char* what;
        void (*change)(BodyScene& scene);
        const char* named;
    } cases[] = {
        {"velocity", [](BodyScene& s) { s.body->velocity = {0, 0, -1}; }, "object 1 'Box': velocity"},
        {"angular velocity", [](BodyScene& s) { s.body->angularVelocity = {0, 2, 0}; }, "object 1 'Box': angularVelocity"},
        {"kinematic", [](BodyScene& s) { s.body->isKinematic = true; }, "object 1 'Box': kinematic"},
        // Without its body the object reads as one that never had one.
        {"the body destroyed", [](BodyScene& s) { s.engine.world().Destroy(s.body); }, "object 1 'Box': kinematic"},
    };
    BodyScene first;
    const StateSnapshot before = first.Take();
    for (const Case& c : cases) {
        BodyScene scene;
        EXPECT_EQ(FirstDifference(before, scene.Take()), "") << c.what << ": the same scene";
        c.change(scene);
        const StateSnapshot after = scene.Take();
        EXPECT_NE(after.hash, before.hash) << c.what;
        EXPECT_EQ(FirstDifference(before, after), c.named) << c.what;
    }
}

}  // namespace
