/*
 * Exercises the name-keyed object pools of PoolingSystem in a test engine world, from creation
 * through hand-out, return and scene unloads to bad descriptions and loading by a PoolInstaller.
 * Tests write prefabs and pool assets as JSON, feed them to the pooling calls, then compare the
 * idle and busy tables of the registry with the live objects in the world. The registry is reached
 * through a static call, so the fixture resets it on both sides of a test. One test leaves the
 * pools aside and checks that the kept listing of an asset folder follows changes on disk.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "framework/errors.h"
#include "framework/pooling/pool.h"
#include "framework/pooling/pool_installer.h"
#include "framework/pooling/pooling_config.h"
#include "framework/pooling/pooling_data.h"
#include "framework/pooling/pooling_system.h"
#include "framework/registries.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"
#include "support/case_names.h"

using namespace engine;
using Brastel::DuplicateKeyException;
using Brastel::KeyNotFoundException;
using Brastel::Pooling::IPoolData;
using Brastel::Pooling::Pool;
using Brastel::Pooling::PoolingData;
using Brastel::Pooling::PoolingSystem;

namespace {

// Its label can be changed on a live copy, which lets a test tell a clone of the template from a
// clone of the object passed in.
class PoolingProbe : public Component {
    ENGINE_OBJECT(PoolingProbe, Component)
public:
    std::string label = "template";
};
// The template JSON names this class, so it has to be registered for the prefab to carry it.
ENGINE_REGISTER(PoolingProbe) { t.Field("label", &PoolingProbe::label); }

// A second component class without data, so that a request for two components can name them in
// another order than the template lists them.
class PoolingMarker : public Component {
    ENGINE_OBJECT(PoolingMarker, Component)
};
ENGINE_REGISTER(PoolingMarker) {}

// Finds the parent object that idle copies hang under, for example "[POOL] Ball group", or returns
// null when none is alive. It is a free function because the captureless lambdas of the
// missing-key cases cannot reach the fixture.
GameObject* GroupOf(const std::string& name) {
    for (GameObject* g : Engine::Current()->world().objects())
        if (g->IsAlive() && g->name() == "[POOL] " + name + " group") return g;
    return nullptr;
}

class PoolingTest : public testing_support::EngineTest {
protected:
    // The engine is set up first and the registries are emptied after it; TearDown runs the two
    // steps in reverse.
    void SetUp() override {
        EngineTest::SetUp();
        Brastel::ResetRegistries();
    }
    void TearDown() override {
        Brastel::ResetRegistries();
        EngineTest::TearDown();
    }
    // A template file "prefabs/<file>.json" whose root is named `name`.
    Prefab* Template(const std::string& file, const std::string& name = "Ball") {
        // The root's name is apart from the file's name because pools are keyed by the root.
        // Template("a") and Template("b") are two files that both claim the pool "Ball".
        WriteAsset("prefabs/" + file + ".json", R"({"object":{"name":")" + name +
                                                    R"(","components":[{"class":"PoolingProbe"},{"class":"PoolingMarker"}]}})");
        return Assets::Load<Prefab>("prefabs/" + file + ".json");
    }
    // Counts idle and handed-out copies alike, active or not. The template's own root is not among
    // the world's objects, so a pool of 2 gives 2 and not 3.
    int LiveNamed(const std::string& name) {
        int n = 0;
        for (GameObject* g : world().objects())
            if (g->IsAlive() && g->name() == name) ++n;
        return n;
    }
    GameObject* Group(const std::string& name) { return GroupOf(name); }
    size_t Idle(const std::string& name) { return PoolingSystem::registry().poolDictionary.at(name).size(); }
    // Uses find, so a name without a busy entry reads as 0 and the lookup adds no entry that a
    // later check would see. Idle uses at instead and needs the pool to exist.
    size_t Busy(const std::string& name) {
        auto& b = PoolingSystem::registry().busyDictionary;
        auto it = b.find(name);
        return it == b.end() ? 0 : it->second.size();
    }
};

// --- creation -------------------------------------------------------------

struct CapacityCase {
    // Capacity in the pool's own description; 0 or less means that it leaves the choice to the
    // base capacity.
    int described;
    // Second argument of Init; 0 leaves the base capacity as it is.
    int initCapacity;
    int copies;
};

class PoolingCapacity : public PoolingTest, public ::testing::WithParamInterface<CapacityCase> {};

// The description's capacity wins when positive, then the one given to Init, then the base of 16.
// So 4 with 5 makes 4 copies, 0 with 5 makes 5, and -2 with 0 makes 16. Nothing has been handed
// out, so the idle count equals the live count.
TEST_P(PoolingCapacity, CopiesMadeAtCreation) {
    PoolingData data(Template("ball"), GetParam().described, false);
    PoolingSystem::Init({&data}, GetParam().initCapacity);
    EXPECT_EQ(LiveNamed("Ball"), GetParam().copies);
    EXPECT_EQ(Idle("Ball"), static_cast<size_t>(GetParam().copies));
}

INSTANTIATE_TEST_SUITE_P(Cases, PoolingCapacity,
                         ::testing::Values(CapacityCase{0, 0, 16},   // base capacity by default
                                           CapacityCase{-2, 0, 16},  // "0 or less"
                                           CapacityCase{3, 0, 3}, CapacityCase{0, 5, 5}, CapacityCase{4, 5, 4}),
                         testing_support::NameBy([](const CapacityCase& c) {
                             return "Described" + std::to_string(c.described) + "Init" + std::to_string(c.initCapacity);
                         }));

// The base capacity is state that lasts from one Init to the next: the first call sets 5, and the
// second passes 0 and describes 0, so "B" gets 5 copies and not 16.
TEST_F(PoolingTest, InitCapacityZeroKeepsTheBaseCapacityAFormerInitSet) {
    PoolingData first(Template("a", "A"), 0, false);
    PoolingData second(Template("b", "B"), 0, false);
    PoolingSystem::Init({&first}, 5);
    PoolingSystem::Init({&second}, 0);
    EXPECT_EQ(PoolingSystem::registry().baseCapacity, 5);
    EXPECT_EQ(LiveNamed("B"), 5);
}

// The group itself stays active, so idle copies have to be switched off one by one; checking
// activeSelf on each child shows that.
TEST_F(PoolingTest, IdleCopiesAreInactiveChildrenOfTheGroupAndCarryTheTemplateName) {
    PoolingSystem::InitPool(Template("ball"), 2, false);
    GameObject* group = Group("Ball");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->activeSelf());
    ASSERT_EQ(group->transform()->childCount(), 2);
    for (Transform* c : group->transform()->children()) {
        EXPECT_EQ(c->gameObject()->name(), "Ball");
        EXPECT_FALSE(c->gameObject()->activeSelf());
    }
}

// Both files have a root named "Ball", so they compete for one key. The first description stays
// whole: neither the capacity 7 nor the survive flag of the second may leak into the pool.
TEST_F(PoolingTest, SecondTemplateOfTheSameNameIsIgnored) {
    PoolingData first(Template("a"), 2, false);
    PoolingData second(Template("b"), 7, true);
    PoolingSystem::Init({&first, &second});
    EXPECT_EQ(LiveNamed("Ball"), 2);
    // Compares addresses: the entry refers to the first description itself, not to one that merely
    // looks the same.
    EXPECT_EQ(PoolingSystem::registry().dataDictionary.at("Ball").get(), &first);
    EXPECT_FALSE(Group("Ball")->dontDestroyOnLoad());
}

// --- hand-out and return --------------------------------------------------

TEST_F(PoolingTest, EmptyPoolMakesExactlyOneCopyOfTheObjectPassedIn) {
    PoolingSystem::InitPool(Template("ball"), 1, false);
    // Takes the only idle copy, so the next request finds the pool empty and has to make one.
    GameObject* first = PoolingSystem::GetObject(*Template("ball"));
    first->GetComponent<PoolingProbe>()->label = "live";
    // The argument does two jobs: its name picks the pool, and with no idle copy left it is also
    // what gets cloned. Passing the live object therefore yields the label "live" where the
    // template would give "template".
    GameObject* second = PoolingSystem::GetObject(*first);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->name(), "Ball");
    EXPECT_EQ(second->GetComponent<PoolingProbe>()->label, "live");
    EXPECT_EQ(LiveNamed("Ball"), 2);
}

// Of the 10 requests, 3 are met by the copies made at creation and 7 by new ones. Returning them
// leaves all 10 idle, so the pool stays at its peak size.
TEST_F(PoolingTest, PoolsGrowOnDemandAndNeverShrink) {
    Prefab* ball = Template("ball");
    PoolingSystem::InitPool(ball, 3, false);
    std::vector<GameObject*> out;
    for (int i = 0; i < 10; ++i) out.push_back(PoolingSystem::GetObject(*ball));
    EXPECT_EQ(LiveNamed("Ball"), 10);
    EXPECT_EQ(Busy("Ball"), 10u);
    for (GameObject* g : out) PoolingSystem::Pool(*g);
    EXPECT_EQ(Idle("Ball"), 10u);
    EXPECT_EQ(Busy("Ball"), 0u);
    EXPECT_EQ(LiveNamed("Ball"), 10);
}

// The copies go back in the order b, c, a, unlike the order they came out, so the result can tell
// a queue from a stack: a stack would hand out a, c, b.
TEST_F(PoolingTest, IdleCopiesComeOutOldestReturnedFirst) {
    Prefab* ball = Template("ball");
    PoolingSystem::InitPool(ball, 3, false);
    GameObject* a = PoolingSystem::GetObject(*ball);
    GameObject* b = PoolingSystem::GetObject(*ball);
    GameObject* c = PoolingSystem::GetObject(*ball);
    PoolingSystem::Pool(*b);
    PoolingSystem::Pool(*c);
    PoolingSystem::Pool(*a);
    EXPECT_EQ(PoolingSystem::GetObject(*ball), b);
    EXPECT_EQ(PoolingSystem::GetObject(*ball), c);
    EXPECT_EQ(PoolingSystem::GetObject(*ball), a);
}

// A return changes the active flag and the parent but leaves the world position alone, and a later
// hand-out does not reset it either. A new holder finds the object at 4, 5, 6 and must place it
// itself.
TEST_F(PoolingTest, ReturnedCopyKeepsItsPlaceAndComesBackAtTheRootThere) {
    Prefab* ball = Template("ball");
    PoolingSystem::InitPool(ball, 1, false);
    GameObject* g = PoolingSystem::GetObject(*ball);
    EXPECT_TRUE(g->activeSelf());
    EXPECT_EQ(g->transform()->parent(), nullptr);
    g->transform()->SetPosition({4, 5, 6});
    PoolingSystem::Pool(*g);
    EXPECT_FALSE(g->activeSelf());
    EXPECT_EQ(g->transform()->parent(), Group("Ball")->transform());
    EXPECT_EQ(g->transform()->position(), (Vec3{4, 5, 6}));
    EXPECT_EQ(PoolingSystem::GetObject(*ball), g);
    EXPECT_TRUE(g->activeSelf());
    EXPECT_EQ(g->transform()->parent(), nullptr);
    EXPECT_EQ(g->transform()->position(), (Vec3{4, 5, 6}));
}

// Four copies are out of a pool made with 2, so the ones added by growth have to come back as
// well.
TEST_F(PoolingTest, PoolEverythingTakesBackEveryHandedOutCopy) {
    Prefab* ball = Template("ball");
    PoolingSystem::InitPool(ball, 2, false);
    for (int i = 0; i < 4; ++i) PoolingSystem::GetObject(*ball);
    PoolingSystem::PoolEverything(*ball);
    EXPECT_EQ(Busy("Ball"), 0u);
    EXPECT_EQ(Idle("Ball"), 4u);
    PoolingSystem::PoolEverything(*ball);  // nothing out: nothing happens
    EXPECT_EQ(Idle("Ball"), 4u);
}

// --- components -----------------------------------------------------------

TEST_F(PoolingTest, CachedComponentsAreTheCopysOwnInArgumentOrder) {
    Prefab* ball = Template("ball");
    Pool desc;
    desc.prefab = ball;
    desc.capacity = 1;
    // Fills the cache list from the prefab, so the prefab must be set before this call.
    desc.GetComponents();
    ASSERT_EQ(desc.cachedComponents.size(), 3u);  // transform, probe, marker
    PoolingSystem::InitPool(desc);
    PoolingMarker* marker = nullptr;
    PoolingProbe* probe = nullptr;
    // The types of the pointers say which cached components are wanted. Marker is asked for first
    // although the template lists the probe first, so filling them by cache position would fail
    // here.
    PoolingSystem::GetComponent(*ball->root(), marker, probe);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(marker->gameObject(), probe->gameObject());
    // The template's root served only as the key; the components belong to the copy that was just
    // handed out, which the busy count below confirms.
    EXPECT_NE(marker->gameObject(), ball->root());
    EXPECT_TRUE(marker->gameObject()->activeSelf());
    EXPECT_EQ(Busy("Ball"), 1u);
}

TEST_F(PoolingTest, FourArgumentPoolCachesNothingAndRefusesComponentRequestsBeforeHandingOut) {
    Prefab* ball = Template("ball");
    // This overload takes no component list, so its copies carry an empty cache, and a component
    // request fails even though the objects do have a PoolingProbe.
    PoolingSystem::InitPool(ball, 2, false, 0);
    for (auto& od : PoolingSystem::registry().poolDictionary.at("Ball")) EXPECT_TRUE(od.components.empty());
    PoolingProbe* probe = nullptr;
    EXPECT_THROW(PoolingSystem::GetComponent(*ball->root(), probe), KeyNotFoundException);
    // The refusal has to come before a copy leaves the idle queue; otherwise the caller would get
    // an exception and the copy would stay busy with no holder.
    EXPECT_EQ(Busy("Ball"), 0u);
    EXPECT_EQ(Idle("Ball"), 2u);
}

// --- timed return ---------------------------------------------------------

TEST_F(PoolingTest, PoolTimeGivesEachCopyBackAfterRealTimeEvenWhenTimeStands) {
    // Each copy has its own deadline, counted from its hand-out in unscaled time. The first goes
    // out at 0 and is due at 2.0 s; the second goes out at 1.5 s and is due at 3.5 s, so it is
    // still active when the first returns. A time scale of 0 must not hold either back.
    Prefab* ball = Template("ball");
    PoolingSystem::InitPool(ball, 2, false, 2.0f);
    Time::SetTimeScale(0);
    GameObject* g = PoolingSystem::GetObject(*ball);
    Frames(3, 0.5f);  // 1.5 s
    EXPECT_TRUE(g->activeSelf());
    EXPECT_EQ(Busy("Ball"), 1u);
    GameObject* later = PoolingSystem::GetObject(*ball);  // handed out at 1.5 s
    Frames(1, 0.5f);                                        // 2.0 s
    EXPECT_FALSE(g->activeSelf());
    EXPECT_TRUE(later->activeSelf());
    Frames(3, 0.5f);  // 3.5 s
    EXPECT_FALSE(later->activeSelf());
    EXPECT_EQ(Busy("Ball"), 0u);
}

TEST_F(PoolingTest, TimedReturnIsNeverCancelled) {
    Prefab* ball = Template("ball");
    PoolingSystem::InitPool(ball, 1, false);
    GameObject* g = PoolingSystem::GetObject(*ball);
    // Only schedules the return. The direct return below does not withdraw it, and since the pool
    // has a single copy the next request gets the same object with the old timer still running.
    PoolingSystem::Pool(*g, 1.0f);
    EXPECT_TRUE(g->activeSelf());  // returns to the caller at once
    PoolingSystem::Pool(*g);
    EXPECT_EQ(PoolingSystem::GetObject(*ball), g);  // a new holder
    // Two frames of 0.5 s reach the 1.0 s deadline. Code that returns a copy early must expect
    // this late return to hit whoever holds it next.
    Frames(2, 0.5f);
    EXPECT_FALSE(g->activeSelf()) << "the old timed return takes it from the new holder";

    // Due while idle: the routine fails on its own, the pool stays as it is.
    PoolingSystem::Pool(*PoolingSystem::GetObject(*ball), 0.5f);
    // Brings the copy back before its 0.5 s are up, so the timer finds it idle. The error then
    // ends up in the log and not in the caller, and the copy must not be queued twice.
    PoolingSystem::PoolEverything(*ball);
    LogCapture log;
    Frames(1, 0.5f);
    EXPECT_TRUE(log.Contains("is not handed out", LogLevel::Error));
    EXPECT_EQ(Idle("Ball"), 1u);
}

// --- scene reloads --------------------------------------------------------

TEST_F(PoolingTest, ClearKeepsSurvivingPoolsWithEveryCopyIdleAndForgetsTheOthers) {
    Prefab* keep = Template("keep", "Keep");
    Prefab* drop = Template("drop", "Drop");
    PoolingData keepData(keep, 2, true);
    PoolingData dropData(drop, 2, false);
    PoolingSystem::Init({&keepData, &dropData});
    // Three requests on a pool of 2 make it grow, so the later counts of 3 show that added copies
    // survive as well as the first ones.
    for (int i = 0; i < 3; ++i) PoolingSystem::GetObject(*keep);
    GameObject* dropped = PoolingSystem::GetObject(*drop);

    // Runs before the unload, as at a scene change. A surviving pool takes its busy copies back to
    // idle; the other loses its registry entries while its objects live on until the unload.
    PoolingSystem::Clear();
    EXPECT_TRUE(PoolingSystem::registry().busyDictionary.empty());
    EXPECT_EQ(Idle("Keep"), 3u);
    EXPECT_EQ(PoolingSystem::registry().dataDictionary.count("Drop"), 0u);
    EXPECT_EQ(PoolingSystem::registry().objectGroupDictinary.count("Drop"), 0u);
    EXPECT_TRUE(dropped->IsAlive()) << "Clear destroys nothing; the scene unload does";
    EXPECT_THROW(PoolingSystem::GetObject(*drop), KeyNotFoundException);

    world().UnloadScene();
    EXPECT_EQ(LiveNamed("Keep"), 3);
    EXPECT_NE(Group("Keep"), nullptr);
    EXPECT_EQ(LiveNamed("Drop"), 0);

    // The next scene's Init leaves the survivor alone and makes the other anew.
    PoolingSystem::Init({&keepData, &dropData});
    // Still 3, not 5: a pool already known is not filled again, while "Drop" was forgotten and
    // gets its 2 copies anew.
    EXPECT_EQ(LiveNamed("Keep"), 3);
    EXPECT_EQ(LiveNamed("Drop"), 2);
    EXPECT_EQ(Group("Keep")->transform()->childCount(), 3);
}

// A handed-out copy sits at the root and not under its group, so it cannot rely on the group to
// carry it through the unload; the copy itself has to be marked to survive.
TEST_F(PoolingTest, SurvivingCopiesHandedOutAtTheRootSurviveAnUnloadToo) {
    Prefab* keep = Template("keep", "Keep");
    PoolingSystem::InitPool(keep, 1, true);
    GameObject* g = PoolingSystem::GetObject(*keep);
    world().UnloadScene();
    EXPECT_TRUE(g->IsAlive());
}

// Without Clear the registry still has its entries after the unload has destroyed the copies and
// the group. A request must pass over the dead copies and give a live one, and a return must make
// a new group when the old one is gone.
TEST_F(PoolingTest, ReloadWithoutClearStillHandsOutFromAFreshGroup) {
    Prefab* ball = Template("ball");
    PoolingSystem::InitPool(ball, 2, false);
    world().UnloadScene();
    GameObject* g = PoolingSystem::GetObject(*ball);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->IsAlive());
    PoolingSystem::Pool(*g);
    ASSERT_NE(Group("Ball"), nullptr);
    EXPECT_EQ(g->transform()->parent(), Group("Ball")->transform());
}

// --- failures -------------------------------------------------------------

struct MissingKeyCase {
    const char* name;
    // Gets an object no pool knows, an idle copy and a busy copy of "Ball"; each case uses the one
    // it needs.
    void (*act)(GameObject& stranger, GameObject& idle, GameObject& busy);
    // Part of the expected error text, looked for anywhere in the message.
    const char* message;
};

class PoolingMissingKey : public PoolingTest, public ::testing::WithParamInterface<MissingKeyCase> {};

// Each case makes one wrong call and then checks that both pools, the object count and the idle
// copy are as before. Of 3 copies one is out, hence 2 idle and 1 busy.
TEST_P(PoolingMissingKey, FailsBeforeAnythingChanges) {
    Prefab* ball = Template("ball");
    PoolingSystem::InitPool(ball, 3, false);
    Prefab* other = Template("other", "Other");
    PoolingSystem::InitPool(other, 1, false);
    GameObject* busy = PoolingSystem::GetObject(*ball);
    // A handed-out copy leaves the group, so any child still there is idle.
    GameObject* idle = Group("Ball")->transform()->GetChild(0)->gameObject();
    GameObject* stranger = world().CreateObject("Stranger");
    // Taken after the whole setup, so that a copy or group made by the failing call would show up.
    size_t objects = world().ObjectCount();
    try {
        GetParam().act(*stranger, *idle, *busy);
        FAIL() << "no error";
    } catch (const KeyNotFoundException& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
    EXPECT_EQ(Idle("Ball"), 2u);
    EXPECT_EQ(Busy("Ball"), 1u);
    EXPECT_EQ(Idle("Other"), 1u);
    EXPECT_EQ(world().ObjectCount(), objects);
    EXPECT_FALSE(idle->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoolingMissingKey,
    ::testing::Values(
        MissingKeyCase{"GetUnknown", [](GameObject& s, GameObject&, GameObject&) { PoolingSystem::GetObject(s); },
                       "no pool for objects named 'Stranger'"},
        MissingKeyCase{"ReturnUnknown", [](GameObject& s, GameObject&, GameObject&) { PoolingSystem::Pool(s); },
                       "no pool for objects named 'Stranger'"},
        MissingKeyCase{"ReturnIdle", [](GameObject&, GameObject& i, GameObject&) { PoolingSystem::Pool(i); },
                       "is not handed out"},
        MissingKeyCase{"ReturnNeverHandedOut",
                       [](GameObject&, GameObject&, GameObject&) {
                           // Fetched when the case runs, because the pool does not exist yet when
                           // the table is built. The name "Other" is known but no copy of it was
                           // ever out, which covers a return before any hand-out.
                           PoolingSystem::Pool(*GroupOf("Other")->transform()->GetChild(0)->gameObject());
                       },
                       "is not handed out"},
        MissingKeyCase{"ComponentOfUnknown",
                       [](GameObject& s, GameObject&, GameObject&) {
                           PoolingProbe* p = nullptr;
                           PoolingSystem::GetComponent(s, p);
                       },
                       "no pool for objects named 'Stranger'"}),
    [](const auto& p) { return std::string(p.param.name); });

// A description can fail at three points: while the asset loads, for a capacity out of range; in
// Init, for a missing template; and in InitPool, for a missing template or a component class
// listed twice. The checks at the end show that none of them left a trace.
TEST_F(PoolingTest, BadDescriptionsNameTheFileAndChangeNothing) {
    WriteAsset("Pooling/empty.json", R"({"class":"Pool","capacity":2})");
    Template("ball");
    WriteAsset("Pooling/twice.json", R"({"class":"Pool","prefab":"prefabs/ball.json","cachedComponents":[
        {"asset":"prefabs/ball.json","component":"PoolingProbe"},
        {"asset":"prefabs/ball.json","component":"PoolingProbe"}]})");
    auto* empty = Assets::Load<Pool>("Pooling/empty.json");
    auto* twice = Assets::Load<Pool>("Pooling/twice.json");
    PoolingData good(Template("good", "Good"), 1, false);

    try {
        // The good description stands first on purpose. The list has to be checked as a whole
        // before any pool is made or the base capacity of 5 is stored, or "Good" would exist by
        // the time the second entry fails.
        PoolingSystem::Init(std::vector<IPoolData*>{&good, empty}, 5);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "Pooling/empty.json: prefab: no template is set");
    }
    EXPECT_THROW(PoolingSystem::InitPool(*twice), DuplicateKeyException);
    try {
        PoolingSystem::InitPool(*twice);
    } catch (const DuplicateKeyException& e) {
        // The position in the message counts from 0, so cachedComponents/1 is the second entry,
        // the one that repeats the class.
        EXPECT_EQ(std::string(e.what()),
                  "Pooling/twice.json: cachedComponents/1: a second PoolingProbe; the cache holds one component per class");
    }
    EXPECT_THROW(PoolingSystem::InitPool(nullptr, 1, false), std::invalid_argument);
    // One value above the range 0 to 1000 and one below it. Both are refused while the asset
    // loads, before the pooling code sees them.
    for (const char* capacity : {"100000", "-1"}) {
        WriteAsset("Pooling/bad.json", std::string(R"({"class":"Pool","prefab":"prefabs/ball.json","capacity":)") + capacity + "}");
        try {
            Assets::Load<Pool>("Pooling/bad.json");
            FAIL() << "no error";
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Pooling/bad.json: /capacity: expected a whole number from 0 to 1000, got ") + capacity);
        }
    }
    // The base is still 16, so the 5 passed to the failed Init was not kept.
    EXPECT_EQ(PoolingSystem::registry().baseCapacity, 16);
    EXPECT_TRUE(PoolingSystem::registry().dataDictionary.empty());
    EXPECT_EQ(LiveNamed("Good"), 0);
}

// --- installer ------------------------------------------------------------

TEST_F(PoolingTest, InstallerLoadsThePoolAssetsOfItsFolderAtStart) {
    Template("ball");
    WriteAsset("Pools/ball.json", R"({"class":"Pool","prefab":"prefabs/ball.json","capacity":3,
        "cachedComponents":[{"asset":"prefabs/ball.json","component":"PoolingProbe"}]})");
    WriteAsset("Pools/settings.json", R"({"class":"PoolingConfig","defaultCapacity":4})");  // not a Pool: skipped
    WriteAsset("scene.json", R"({"objects":[{"name":"Installer","components":[
        {"class":"PoolInstaller","usePooling":true,"loadingPath":"Pools","baseCapacity":7}]}]})");
    SceneLoader::LoadScene(world(), "scene.json");
    EXPECT_EQ(LiveNamed("Ball"), 3);
    EXPECT_EQ(PoolingSystem::registry().baseCapacity, 7);
    PoolingProbe* probe = nullptr;
    // Works only because the JSON description lists PoolingProbe in its cache; the prefab's root
    // serves as the key for the pool.
    PoolingSystem::GetComponent(*Assets::Load<Prefab>("prefabs/ball.json")->root(), probe);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->gameObject()->name(), "Ball");
}

// The folder's listing is kept between loads: a description added, removed
// or renamed since must still be seen, also when the folder last changed
// long before the first listing.
TEST_F(PoolingTest, TheFolderIsListedAnewOnceItChanges) {
    namespace fs = std::filesystem;
    WriteAsset("Pools/a.json", "{}");
    WriteAsset("Pools/b.json", "{}");
    // Sets the folder's modification time an hour back, so that it looks long unchanged when it is
    // listed. The next change then has to be noticed although the kept listing was made from such
    // an old folder.
    const auto settled = [&] { fs::last_write_time(dir_ / "Pools", fs::file_time_type::clock::now() - std::chrono::hours(1)); };
    settled();
    using List = std::vector<std::string>;
    EXPECT_EQ(Assets::List("Pools"), (List{"Pools/a.json", "Pools/b.json"}));
    // Asked again with nothing changed: the answer must be the same whether or not it comes from
    // the kept listing.
    EXPECT_EQ(Assets::List("Pools"), (List{"Pools/a.json", "Pools/b.json"}));
    WriteAsset("Pools/c.json", "{}");
    EXPECT_EQ(Assets::List("Pools"), (List{"Pools/a.json", "Pools/b.json", "Pools/c.json"}));
    settled();
    EXPECT_EQ(Assets::List("Pools").size(), 3u);
    // A rename leaves the number of files at 3, so a check by count alone would miss it.
    fs::rename(dir_ / "Pools/a.json", dir_ / "Pools/d.json");
    EXPECT_EQ(Assets::List("Pools"), (List{"Pools/b.json", "Pools/c.json", "Pools/d.json"}));
    // Another folder in between, and the first one replaced by a new one.
    WriteAsset("Other/x.json", "{}");
    EXPECT_EQ(Assets::List("Other"), (List{"Other/x.json"}));
    // The new folder has the same path as the old one and also gets an old time, so neither the
    // name nor a recent change gives the swap away.
    fs::remove_all(dir_ / "Pools");
    WriteAsset("Pools/e.json", "{}");
    settled();
    EXPECT_EQ(Assets::List("Pools"), (List{"Pools/e.json"}));
    // The same folder name under another root.
    const fs::path first = dir_;
    // Moves the fixture's own directory along with the asset root, so that the files written next
    // land under the new root.
    dir_ = first / "other-root";
    WriteAsset("Pools/f.json", "{}");
    settled();
    Assets::SetRoot(dir_.string());
    EXPECT_EQ(Assets::List("Pools"), (List{"Pools/f.json"}));
    // Sets the root directly and not through SetRoot, so the kept listing has to be tied to the
    // root in use and cannot count on SetRoot to drop it.
    eng().assets().root = first.string();
    EXPECT_EQ(Assets::List("Pools"), (List{"Pools/e.json"}));
    dir_ = first;
    fs::remove_all(dir_ / "Pools");
    // A folder that has vanished gives an empty list, neither the old entries nor an error.
    EXPECT_TRUE(Assets::List("Pools").empty());
}

// The description lies in the folder the installer reads by default, so the only thing that keeps
// the pool from being made is that usePooling is not set.
TEST_F(PoolingTest, InstallerDoesNothingUnlessPoolingIsOn) {
    Template("ball");
    WriteAsset("Pooling/ball.json", R"({"class":"Pool","prefab":"prefabs/ball.json"})");
    WriteAsset("scene.json", R"({"objects":[{"name":"Installer","components":[{"class":"PoolInstaller"}]}]})");
    SceneLoader::LoadScene(world(), "scene.json");
    EXPECT_TRUE(PoolingSystem::registry().dataDictionary.empty());
    EXPECT_EQ(LiveNamed("Ball"), 0);
}

// The good file a.json comes first by name, yet it gets no pool either, since one bad description
// stops the whole batch. Loading the scene does not throw; the failure is logged as a failed Start
// that names the component, its object and the file.
TEST_F(PoolingTest, InstallerReportsABadDescriptionByFileAndCreatesNoPool) {
    Template("ball");
    WriteAsset("Pooling/a.json", R"({"class":"Pool","prefab":"prefabs/ball.json"})");
    WriteAsset("Pooling/b.json", R"({"class":"Pool","capacity":2})");
    WriteAsset("scene.json",
               R"({"objects":[{"name":"Installer","components":[{"class":"PoolInstaller","usePooling":true}]}]})");
    LogCapture log;
    SceneLoader::LoadScene(world(), "scene.json");
    EXPECT_TRUE(log.Contains("Start of PoolInstaller on 'Installer' failed: Pooling/b.json: prefab: no template is set",
                             LogLevel::Error));
    EXPECT_TRUE(PoolingSystem::registry().dataDictionary.empty());
    EXPECT_EQ(LiveNamed("Ball"), 0);
}

// With no loadingPath and no capacity given anywhere, the pool is found in "Pooling" and gets the
// base capacity of 16.
TEST_F(PoolingTest, InstallerDefaultsToThePoolingFolder) {
    Template("ball");
    WriteAsset("Pooling/ball.json", R"({"class":"Pool","prefab":"prefabs/ball.json"})");
    WriteAsset("scene.json",
               R"({"objects":[{"name":"Installer","components":[{"class":"PoolInstaller","usePooling":true}]}]})");
    SceneLoader::LoadScene(world(), "scene.json");
    EXPECT_EQ(LiveNamed("Ball"), 16);
}

}  // namespace
