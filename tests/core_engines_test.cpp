/*
 * Runs several engines in one process and checks that the static facades act on the engine that is
 * current at the time. A Witness component records in its Update what the facades answer, and a
 * Side builds one engine with a scene and settings that differ from the other side's. The main
 * test steps two sides in turn and compares what their witnesses, sinks and modules recorded. The
 * later tests cover which engine is current as engines come and go, what facades do without one,
 * and modules added from inside a hook. Tests that expect no current engine need the engines of
 * earlier tests to be gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/analytics.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/haptics.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/core/reflection.h"

using namespace engine;

namespace {

// What the game code of one scene sees through the static facades.
class Witness final : public Component {
    ENGINE_OBJECT(Witness, Component)
public:
    std::string other;  // an object of the other engine's scene
    std::vector<float> deltas;
    std::vector<uint32_t> draws;
    std::vector<bool> held;
    std::vector<std::string> prefs;
    std::vector<bool> queriesHitTriggers;
    std::vector<Mesh*> boxes;
    HapticType feedback = HapticType::None;
    // Sums over all frames: a bool adds 0 or 1 per frame and cameras adds the list's size, so one
    // camera seen in each of four frames gives 4.
    int otherFound = 0, selfFound = 0, cameras = 0;
    // Appends one entry per call to each vector, so comparing a whole vector with n equal values
    // checks the number of updates as well as what was read.
    void Update() override {
        queriesHitTriggers.push_back(Physics::queriesHitTriggers());
        boxes.push_back(Mesh::Primitive(PrimitiveType::Box));
        Haptics::Play(feedback);
        Analytics::DesignEvent(gameObject()->name());
        deltas.push_back(Time::deltaTime());
        draws.push_back(Random::Next());
        held.push_back(Input::GetMouseButton(0));
        prefs.push_back(Prefs::GetString("who"));
        otherFound += Find(other) != nullptr;
        selfFound += Find(gameObject()->name()) != nullptr;
        cameras += static_cast<int>(Camera::allCameras().size());
    }
};
ENGINE_REGISTER(Witness) {}

// Build hands out lambdas that capture this, for the sink and the task, so a Side must stay at its
// address once it is built.
struct Side {
    std::unique_ptr<Engine> eng = std::make_unique<Engine>();
    Witness* witness = nullptr;
    int tasksRun = 0;
    std::vector<std::string> analytics;

    // A scene of its own: a camera, a box and the witness; seed, preferences,
    // time scale, trigger rule of queries, haptic feedback and analytics sink
    // of its own.
    void Build(const std::string& name, const std::string& other, uint64_t seed, float scale, bool hitTriggers,
               HapticType feedback) {
        RenderModule::Install(*eng);
        PhysicsModule::Install(*eng);
        // Makes this engine current for the facade calls below. Both sides exist before the first
        // Build, so without the scope A's seed, preferences and time scale would land in B, the
        // newest engine.
        EngineScope scope(*eng);
        Random::Seed(seed);
        Prefs::SetString("who", name);
        Time::SetTimeScale(scale);
        Physics::SetQueriesHitTriggers(hitTriggers);
        Analytics::SetSink([this](const std::string& line) { analytics.push_back(line); });
        World& w = eng->world();
        w.CreateObject(name + " camera")->AddComponent<Camera>();
        GameObject* box = w.CreateObject(name + " box");
        box->AddComponent<MeshFilter>()->mesh = "box";
        box->AddComponent<MeshRenderer>();
        witness = w.CreateObject(name)->AddComponent<Witness>();
        // The witness first reads these fields in Update, so setting them after AddComponent is
        // early enough as long as no frame has run.
        witness->other = other;
        witness->feedback = feedback;
        Tasks::Post([this] { ++tasksRun; });
    }
};

// The draws expected of an engine seeded with the same number, taken from a generator that belongs
// to no engine. The comparison also fails if anything else draws from the engine's generator
// between the witness's updates.
std::vector<uint32_t> Sequence(uint64_t seed, int n) {
    RandomGenerator g;
    g.Seed(seed);
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(g.Next());
    return out;
}

TEST(CoreEngines, TwoEnginesRunInterleavedWithoutSeeingEachOther) {
    Side a, b;  // b is the newest: current between frames
    a.Build("A", "B", 11, 0.5f, false, HapticType::Success);
    b.Build("B", "A", 22, 1.0f, true, HapticType::Failure);
    // Goes to A's input directly, not through a facade, as B is current here. The pointer is never
    // lifted, so A's button reads as held in all four frames.
    a.eng->input().PointerDown({10, 10});  // only A's finger is down

    constexpr int kFrames = 4;
    for (int i = 0; i < kFrames; ++i) {
        // No scope is opened here: Frame itself has to make its engine current while it runs and
        // put B back afterwards, which the check after the loop confirms.
        a.eng->Frame(0.1f);
        if (i == 0) {
            EXPECT_EQ(b.tasksRun, 0);  // A's drain ran A's queue only
        }
        b.eng->Frame(0.25f);
    }
    EXPECT_EQ(Engine::Current(), b.eng.get());

    // A's 0.1 s at scale 0.5 is 0.05 s; B's 0.25 s at scale 1 stays as it is. Halving a float is
    // exact, so comparing for equality works.
    EXPECT_EQ(a.witness->deltas, std::vector<float>(kFrames, 0.05f));
    EXPECT_EQ(b.witness->deltas, std::vector<float>(kFrames, 0.25f));
    EXPECT_EQ(a.witness->draws, Sequence(11, kFrames));
    EXPECT_EQ(b.witness->draws, Sequence(22, kFrames));
    EXPECT_EQ(a.witness->held, std::vector<bool>(kFrames, true));
    EXPECT_EQ(b.witness->held, std::vector<bool>(kFrames, false));
    EXPECT_EQ(a.witness->prefs, std::vector<std::string>(kFrames, "A"));
    EXPECT_EQ(b.witness->prefs, std::vector<std::string>(kFrames, "B"));
    EXPECT_EQ(a.witness->queriesHitTriggers, std::vector<bool>(kFrames, false));
    EXPECT_EQ(b.witness->queriesHitTriggers, std::vector<bool>(kFrames, true));
    EXPECT_EQ(a.eng->haptics().played(), std::vector<HapticType>(kFrames, HapticType::Success));
    EXPECT_EQ(b.eng->haptics().played(), std::vector<HapticType>(kFrames, HapticType::Failure));
    // Asserted rather than expected, because the first line of each list is read next.
    ASSERT_EQ(a.analytics.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(b.analytics.size(), static_cast<size_t>(kFrames));
    EXPECT_NE(a.analytics[0].find(R"("name":"A")"), std::string::npos) << a.analytics[0];
    EXPECT_NE(b.analytics[0].find(R"("name":"B")"), std::string::npos) << b.analytics[0];
    // Each scene's box is drawn with its own engine's mesh, the same every frame.
    EXPECT_NE(a.witness->boxes[0], b.witness->boxes[0]);
    for (Side* s : {&a, &b}) {
        EXPECT_EQ(s->witness->boxes, std::vector<Mesh*>(kFrames, s->witness->boxes[0]));
        EngineScope scope(*s->eng);
        for (Renderer* r : s->eng->world().Components<Renderer>()) EXPECT_EQ(r->drawnMesh(), s->witness->boxes[0]);
    }
    for (Side* s : {&a, &b}) {
        // Finding itself in every frame shows that Find works, so the zero for the other scene's
        // object means something.
        EXPECT_EQ(s->witness->selfFound, kFrames);
        EXPECT_EQ(s->witness->otherFound, 0);
        EXPECT_EQ(s->witness->cameras, kFrames);
        EXPECT_EQ(s->tasksRun, 1);
        EXPECT_EQ(s->eng->clock().frameCount(), kFrames);
        EXPECT_EQ(s->eng->world().Components<Renderer>().size(), 1u);
        // Each render module drew its own scene: one camera, one box.
        const DrawList& list = s->eng->GetModule<RenderModule>()->lastDrawList();
        EXPECT_EQ(list.cameras.size(), 1u);
        EXPECT_EQ(list.draws.size(), 1u);
    }
    // Clock time is scaled too: four frames come to 0.2 s for A and 1 s for B, with a tolerance
    // for rounding in the sum.
    EXPECT_NEAR(a.eng->clock().time(), kFrames * 0.05, 1e-6);
    EXPECT_NEAR(b.eng->clock().time(), kFrames * 0.25, 1e-6);
}

TEST(CoreEngines, AComponentReachesTheEngineOfItsOwnSceneWhicheverIsCurrent) {
    Engine a;
    Component* mine = a.world().CreateObject("A")->AddComponent<Witness>();
    Engine b;  // the current one from here on
    ASSERT_EQ(Engine::Current(), &b);
    EXPECT_EQ(&a.world().engine(), &a);
    EXPECT_EQ(&mine->engine(), &a);
    // A prefab's component lives in no world, so asking for its engine throws, and the message
    // must name the object it sits on.
    Prefab prefab;
    Component* proto = prefab.NewObject("Proto")->AddComponent<Witness>();
    try {
        proto->engine();
        FAIL() << "a template's component has no engine";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("'Proto'"), std::string::npos) << e.what();
    }
}

TEST(CoreEngines, CurrentIsTheNewestLiveEngineWhateverOrderTheyGo) {
    EXPECT_EQ(Engine::Current(), nullptr);
    auto a = std::make_unique<Engine>();
    auto b = std::make_unique<Engine>();
    EXPECT_EQ(Engine::Current(), b.get());
    {
        EngineScope scope(*a);
        EXPECT_EQ(Engine::Current(), a.get());
        // Seeds A's generator through the facade; the count read after the scope shows that
        // seeding is not counted as a draw.
        Random::Seed(5);
    }
    EXPECT_EQ(Engine::Current(), b.get());
    EXPECT_EQ(a->random().DrawCount(), 0u);
    {
        auto c = std::make_unique<Engine>();
        EXPECT_EQ(Engine::Current(), c.get());
    }
    EXPECT_EQ(Engine::Current(), b.get());
    a.reset();  // the older one first
    EXPECT_EQ(Engine::Current(), b.get());
    {
        // A scope whose engine goes while it is open falls back to a live one.
        auto d = std::make_unique<Engine>();
        // The engine d was current when this scope opened. It is gone by the time the scope
        // closes, so the check after the block expects b and not a dangling d.
        EngineScope scope(*b);
        d.reset();
        EXPECT_EQ(Engine::Current(), b.get());
    }
    EXPECT_EQ(Engine::Current(), b.get());
    b.reset();
    EXPECT_EQ(Engine::Current(), nullptr);
}

TEST(CoreEngines, FacadesWithoutAnEngineSaySo) {
    // The calls below throw only while no engine is current, so the test stops here if one is.
    ASSERT_EQ(Engine::Current(), nullptr);
    try {
        Time::deltaTime();
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("Time"), std::string::npos) << e.what();
    }
    EXPECT_THROW(Random::Value(), std::logic_error);
    EXPECT_THROW(Prefs::GetString("k"), std::logic_error);
    EXPECT_THROW(Assets::root(), std::logic_error);
    EXPECT_THROW(Haptics::Play(HapticType::Success), std::logic_error);
    EXPECT_THROW(Analytics::DesignEvent("game start"), std::logic_error);
    EXPECT_THROW(Mesh::Primitive(PrimitiveType::Box), std::logic_error);
    EXPECT_TRUE(Physics::queriesHitTriggers());  // like gravity: the default without physics
    EXPECT_EQ(Camera::main(), nullptr);  // finders find nothing
}

// Notes each physics step it runs in a shared log; the first module adds the
// second from inside its first step, as a component switched on in a contact
// callback adds the 2D physics.
template <int N>
class StepNoter final : public Module {
public:
    StepNoter(Engine& e, std::vector<std::string>& log) : Module(e), log_(log) {}
    const char* Name() const override { return N == 1 ? "first" : "added"; }
    // The orders are -1 for "first" and -2 for "added"; the lower one runs earlier, as the second
    // frame's log shows.
    int Order() const override { return -N; }  // the added one runs first once it has joined
    void PhysicsStep(float) override {
        log_.push_back(Name());
        // The look-up keeps a second step from adding the module again. The body is also compiled
        // for N == 2, but it names only StepNoter<2>, so no further instantiation follows.
        if (N == 1 && !engine().GetModule<StepNoter<2>>()) {
            engine().AddModule(std::make_unique<StepNoter<2>>(engine(), log_));
            // The new module can be looked up at once, although its own step waits for the next
            // frame.
            foundAtOnce = engine().GetModule<StepNoter<2>>() != nullptr;
        }
    }
    bool foundAtOnce = false;

private:
    std::vector<std::string>& log_;
};

TEST(CoreEngines, AModuleAddedDuringAHookJoinsAfterItInItsOrder) {
    Engine eng;
    std::vector<std::string> log;
    auto* first = static_cast<StepNoter<1>*>(eng.AddModule(std::make_unique<StepNoter<1>>(eng, log)));
    // A frame exactly one fixed step long gives one physics step, so each module that takes part
    // adds one line per frame.
    eng.Frame(eng.clock().fixedDeltaTime());
    EXPECT_TRUE(first->foundAtOnce);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    eng.Frame(eng.clock().fixedDeltaTime());
    EXPECT_EQ(log, (std::vector<std::string>{"first", "added", "first"}));
}

}  // namespace
