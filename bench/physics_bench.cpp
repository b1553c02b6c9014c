// One physics step of a pile of 200 boxes toppling onto a floor: through our
// physics service, and through the library directly on the same setup
// (broadphase, solver, sleep thresholds, material mixing).
//
// Each iteration builds the pile and lets it start falling (untimed), then
// times kSteps steps while the boxes hit the floor and each other.
// `per_step` is the figure to compare.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/internal/physics_world.h"

namespace {

// Two scene types build the same pile from Pile() and offer the same Step(), so the templated
// BM_PileStep can drive either one. Each iteration constructs a scene, advances it 20 steps and
// later tears it down with the clock paused, which leaves the 100 steps in between as the measured
// work. OurPile can also read its poses back after each step, which gives the third case.
// DirectPile assigns Bullet's global mixing callbacks before adding bodies, and takes each body
// out of its world before freeing it.
constexpr int kBoxes = 200;
constexpr int kWarmSteps = 20;
constexpr int kSteps = 100;
constexpr float kDt = 0.02f;

// Columns of boxes 5 x 5 wide and 8 high, a little apart and turned, so they
// topple into each other.
struct Placement {
    engine::Vec3 position;
    engine::Quat rotation;
};
std::vector<Placement> Pile() {
    std::vector<Placement> out;
    for (int i = 0; i < kBoxes; ++i) {
        // Box 37, for example, is column 12 of layer 1: x = 2 * 1.1 - 2.2 + 0.07 = 0.07, z = 2 *
        // 1.1 - 2.2 - 0.05 = -0.05 and y = 0.55 + 1.08 = 1.63. Nothing here is random, so both
        // scenes get identical placements.
        int col = i % 25, layer = i / 25;
        float x = static_cast<float>(col % 5) * 1.1f - 2.2f + 0.07f * static_cast<float>(layer % 3);
        float z = static_cast<float>(col / 5) * 1.1f - 2.2f - 0.05f * static_cast<float>(layer % 2);
        float y = 0.55f + static_cast<float>(layer) * 1.08f;
        out.push_back({{x, y, z}, engine::Quat::Euler(2.0f * static_cast<float>(i % 7), 13.0f * static_cast<float>(i), 0)});
    }
    return out;
}

struct OurPile {
    engine::PhysicsWorld world;
    std::vector<engine::BodyHandle> bodies;
    OurPile() {
        engine::BodyDesc floor;
        floor.type = engine::BodyType::Static;
        floor.position = {0, -0.5f, 0};
        engine::ShapeDesc fs;
        fs.size = {100, 1, 100};
        world.AddShape(world.AddBody(floor), fs);
        // Mass, friction, damping and sleep thresholds stay at the descriptors' defaults here,
        // while DirectPile::Add writes its values out, so a changed default must be carried over
        // there for the two to stay comparable.
        engine::ShapeDesc box;
        for (const Placement& p : Pile()) {
            engine::BodyDesc bd;
            bd.position = p.position;
            bd.rotation = p.rotation;
            engine::BodyHandle b = world.AddBody(bd);
            world.AddShape(b, box);
            bodies.push_back(b);
        }
    }
    void Step() { world.Step(kDt); }
    // What the scene layer does after a step: read back every awake body.
    void PullPoses() {
        for (engine::BodyHandle b : bodies) {
            if (!world.IsAwake(b)) continue;
            engine::Vec3 p;
            engine::Quat q;
            world.GetBodyPose(b, &p, &q);
            benchmark::DoNotOptimize(p);
            benchmark::DoNotOptimize(q);
        }
    }
};

// Bullet multiplies the two values by default, which would turn 0.6 and 0.6 into 0.36; the mean
// keeps 0.6.
btScalar Mean(const btCollisionObject* a, const btCollisionObject* b, btScalar (btCollisionObject::*get)() const) {
    return ((a->*get)() + (b->*get)()) * 0.5f;
}

struct DirectPile {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape floorShape{btVector3(50, 0.5f, 50)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    // Declared last, so the bodies are destroyed before the shapes and the world.
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    DirectPile() {
        gCalculateCombinedFrictionCallback = [](const btCollisionObject* a, const btCollisionObject* b) {
            return Mean(a, b, &btCollisionObject::getFriction);
        };
        gCalculateCombinedRestitutionCallback = [](const btCollisionObject* a, const btCollisionObject* b) {
            return Mean(a, b, &btCollisionObject::getRestitution);
        };
        world.setGravity(btVector3(0, -9.81f, 0));
        Add(&floorShape, 0, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        for (const Placement& p : Pile())
            Add(&boxShape, 1,
                btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                            btVector3(p.position.x, p.position.y, p.position.z)));
    }
    ~DirectPile() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    void Add(btCollisionShape* shape, float mass, const btTransform& t) {
        btVector3 inertia(0, 0, 0);
        // A mass of 0 keeps the inertia at zero and makes the body static, as the floor is; the
        // unit box of mass 1 gets 1/6 about each axis.
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        ci.m_startWorldTransform = t;
        ci.m_friction = 0.6f;
        ci.m_linearSleepingThreshold = 0.1f;
        ci.m_angularSleepingThreshold = 0.1f;
        ci.m_angularDamping = 0.05f;
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        world.addRigidBody(bodies.back().get());
    }
    // With 0 substeps allowed, Bullet advances by exactly kDt in one step instead of accumulating
    // time and interpolating.
    void Step() { world.stepSimulation(kDt, 0, kDt); }
};

// kPull is tested with if constexpr, so DirectPile compiles without a PullPoses.
template <class Scene, bool kPull = false>
void BM_PileStep(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        for (int i = 0; i < kWarmSteps; ++i) scene->Step();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) {
            scene->Step();
            if constexpr (kPull) scene->PullPoses();
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    // Inverting the rate gives seconds per step: 10 iterations measured at 0.5 s come to 0.5 /
    // 1000, or 0.5 ms.
    state.counters["per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(BM_PileStep, DirectPile)->Name("BM_PhysicsPileStep/direct")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PileStep, OurPile)->Name("BM_PhysicsPileStep/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PileStep, OurPile, true)
    ->Name("BM_PhysicsPileStep/ours_with_pose_readback")
    ->Unit(benchmark::kMillisecond);

}  // namespace
