/*
 * Takes components through loading, waking, updating, copying and destruction in a world and
 * checks which callbacks run and in what order. The test components append a line per callback to
 * the vector that the global journal points to, and the CoreLifecycle fixture points it at its own
 * log before each test. Tests then act on the world, run frames and compare the journal, often
 * clearing it first to leave out earlier lines. A second, parameterised fixture loads faulty scene
 * files and compares the whole error text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"
#include "support/case_names.h"

using namespace engine;

namespace {

// Not owned. Components are also created by class name from scene files, where no vector could be
// handed to them, so they reach the log through this pointer. It must be set before a journalling
// callback runs.
std::vector<std::string>* journal = nullptr;

// Journals each callback with its label. Awake runs inside AddComponent, so a label set on the
// returned pointer shows from Start on, while the Awake line still carries the default "r".
class Recorder : public Component {
    ENGINE_OBJECT(Recorder, Component)
public:
    std::string label = "r";
    int hits = 0;
    Ref<GameObject> other;
    void Awake() override { journal->push_back("awake " + label); }
    void Start() override { journal->push_back("start " + label); }
    void Update() override { journal->push_back("update " + label); }
    void FixedUpdate() override { journal->push_back("fixed " + label); }
    void OnDestroy() override { journal->push_back("destroy " + label); }
    void Hit() { ++hits; }
};
// The field names are the keys a scene file may set, and the method name is what SendMessage looks
// for. The member hits is not listed, so a scene file cannot set it.
ENGINE_REGISTER(Recorder) {
    t.Field("label", &Recorder::label);
    t.Field("other", &Recorder::other);
    t.Method("Hit", &Recorder::Hit);
}

class LateRecorder : public Recorder {
    ENGINE_OBJECT(LateRecorder, Recorder)
};
// Order 10 puts it after components of the default order in Start, FixedUpdate and Update, even
// when it was attached first. Awake does not follow this order when a scene is loaded.
ENGINE_REGISTER(LateRecorder) { t.ExecutionOrder(10); }

// Throws from two callbacks, to show that an exception in one component does not stop the others
// or the frame.
class Failing : public Component {
    ENGINE_OBJECT(Failing, Component)
public:
    void Start() override { throw std::runtime_error("no start"); }
    void Update() override { throw std::runtime_error("no update"); }
};
ENGINE_REGISTER(Failing) {}

// Overrides nothing the world calls each frame; the subclass below has no
// reflection table of its own (it shows Quiet's) but does override Update.
class Quiet : public Component {
    ENGINE_OBJECT(Quiet, Component)
};
ENGINE_REGISTER(Quiet) {}
class LoudWithoutTable : public Quiet {
public:
    void Update() override { journal->push_back("update loud"); }
    void FixedUpdate() override { journal->push_back("fixed loud"); }
};

// Journals how its end is told.
class Ending : public Component {
    ENGINE_OBJECT(Ending, Component)
public:
    void OnEnable() override { journal->push_back("enable"); }
    void OnDisable() override { journal->push_back("disable"); }
    void OnDestroy() override { journal->push_back("destroy"); }
};
ENGINE_REGISTER(Ending) {}

class CoreLifecycle : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The test framework makes a new fixture object for each test, so the journal starts out
        // empty.
        journal = &log_;
    }
    std::vector<std::string> log_;
};

TEST_F(CoreLifecycle, SceneAwakesAllBeforeStartsInExecutionOrder) {
    WriteAsset("s.json", R"({"objects":[
        {"name":"A","components":[{"class":"LateRecorder","label":"late"}]},
        {"name":"B","components":[{"class":"Recorder","label":"early","other":{"object":"A"}}]}]})");
    SceneLoader::LoadScene(world(), "s.json");
    // LoadScene has run both Awake and Start by the time it returns, with no frame in between.
    // Awake follows the file, so A's late component comes first; Start follows the execution
    // order, so it comes last.
    std::vector<std::string> want = {"awake late", "awake early", "start early", "start late"};
    EXPECT_EQ(log_, want);
    auto* early = world().Find("B")->GetComponent<Recorder>();
    EXPECT_EQ(early->other.get(), world().Find("A"));
    log_.clear();
    // One frame as long as a fixed step, so FixedUpdate runs once, ahead of Update.
    Frames(1, 0.02f);
    want = {"fixed early", "fixed late", "update early", "update late"};
    EXPECT_EQ(log_, want);
}

// A reload of the same path reuses the parsed file only while its text is
// the same: a file rewritten in between is read as it is now, a broken one
// refused with the parser's message, and the good text after it loads again.
TEST_F(CoreLifecycle, ReloadReadsTheFileAsItIsNow) {
    // Unloads first, so that the object counts below cover one scene only. The path stays the same
    // in every call, which is what puts the reuse of the parsed file to the test.
    auto load = [&](const char* text) {
        world().UnloadScene();
        WriteAsset("s.json", text);
        SceneLoader::LoadScene(world(), "s.json");
    };
    const char* a = R"({"objects":[{"name":"A"}]})";
    load(a);
    load(a);
    EXPECT_NE(world().Find("A"), nullptr);
    EXPECT_EQ(world().ObjectCount(), 1u);
    load(R"({"objects":[{"name":"B"}]})");
    EXPECT_EQ(world().Find("A"), nullptr);
    EXPECT_NE(world().Find("B"), nullptr);
    try {
        // The list's closing bracket is missing: the brace in column 24 ends object B, and the one
        // in column 25 stands where the bracket is due.
        load(R"({"objects":[{"name":"B"}})");
        FAIL() << "no error";
    } catch (const LoadError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "s.json: line 1, column 25: not valid JSON: syntax error while parsing array - unexpected '}'; "
                  "expected ']'");
    }
    // The text from before the failure must load again, so neither the broken file nor its error
    // may stick to the path.
    load(a);
    EXPECT_NE(world().Find("A"), nullptr);
    EXPECT_EQ(world().ObjectCount(), 1u);
}

// The world skips components whose class leaves the callbacks empty; a class
// whose table is inherited can't be judged by it and is called.
TEST_F(CoreLifecycle, OnlyOverriddenFrameCallbacksAreCalledInOrder) {
    EXPECT_FALSE(Quiet::StaticType().overridesUpdate);
    EXPECT_FALSE(Quiet::StaticType().overridesFixedUpdate);
    EXPECT_TRUE(Recorder::StaticType().overridesUpdate);
    EXPECT_TRUE(LateRecorder::StaticType().overridesFixedUpdate) << "inherited from Recorder";
    GameObject* g = world().CreateObject("G");
    // The label is set after Awake has journalled, so the clear below drops lines that would read
    // "awake r".
    g->AddComponent<LateRecorder>()->label = "late";
    g->AddComponent<Quiet>();
    g->AddComponent<LoudWithoutTable>();
    g->AddComponent<Recorder>()->label = "early";
    log_.clear();
    Frames(1, 0.02f);
    // LoudWithoutTable was attached before the early Recorder and shares its default order, so it
    // leads both rounds; the late one has order 10 and closes them. Quiet journals nothing.
    std::vector<std::string> want = {"start early", "start late", "fixed loud",  "fixed early",
                                     "fixed late",  "update loud", "update early", "update late"};
    EXPECT_EQ(log_, want);
}

// Look-ups by the reflection table: a subclass matches its registered base,
// and a class without a table of its own is told apart from its base.
TEST_F(CoreLifecycle, GetComponentMatchesClassesAndSubclasses) {
    GameObject* a = world().CreateObject("A");
    Quiet* quiet = a->AddComponent<Quiet>();
    LateRecorder* late = a->AddComponent<LateRecorder>();
    GameObject* b = world().CreateObject("B");
    LoudWithoutTable* loud = b->AddComponent<LoudWithoutTable>();
    EXPECT_EQ(a->GetComponent<Recorder>(), late);
    EXPECT_EQ(a->GetComponent<Quiet>(), quiet);
    // Both classes show the same table, so a match by table alone would hand out a Quiet as the
    // subclass it is not.
    EXPECT_EQ(a->GetComponent<LoudWithoutTable>(), nullptr) << "a Quiet is not a LoudWithoutTable";
    EXPECT_EQ(b->GetComponent<LoudWithoutTable>(), loud);
    EXPECT_EQ(b->GetComponent<Quiet>(), loud);
    EXPECT_EQ(b->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(world().FindObjectsOfType<Quiet>(), (std::vector<Quiet*>{quiet, loud}));
    EXPECT_EQ(a->GetComponents<Component>().size(), 3u) << "the transform and both";
}

TEST_F(CoreLifecycle, ComponentCreatedDuringPlayStartsBeforeItsFirstUpdate) {
    GameObject* g = world().CreateObject("X");
    g->AddComponent<Recorder>()->label = "x";
    EXPECT_EQ(log_, std::vector<std::string>{"awake r"});
    // The frame is shorter than a fixed step, so no "fixed x" line appears.
    Frames(1, 0.001f);
    // Awake ran inside AddComponent, before the label was set.
    EXPECT_EQ(log_, (std::vector<std::string>{"awake r", "start x", "update x"}));
}

TEST_F(CoreLifecycle, DestroyedObjectReadsAbsentAtOnceAndIsFreedAtEndOfFrame) {
    GameObject* parent = world().CreateObject("P");
    GameObject* child = world().CreateObject("C", parent->transform());
    child->AddComponent<Recorder>();
    Ref<GameObject> ref(child);
    // Destroying the parent takes the child along. The reference, the look-up by name and
    // OnDestroy all show it at once, while the objects are counted as gone only after the frame
    // below.
    world().Destroy(parent);
    EXPECT_FALSE(ref);
    EXPECT_EQ(world().Find("C"), nullptr);
    EXPECT_EQ(log_.back(), "destroy r");
    Frames(1);
    EXPECT_EQ(world().ObjectCount(), 0u);
}

TEST_F(CoreLifecycle, EveryWayToDestroyAComponentEndsItTheSameWayOnce) {
    const struct Case {
        const char* what;
        bool active;  // its object's, when the component is added
        // What is destroyed: the component, its object or its parent.
        Object* (*target)(Ending& c, GameObject& object, GameObject& parent);
        // The journal expected after the destroy, in order; lines from before it, such as
        // "enable", are cleared.
        std::vector<std::string> told;
    } cases[] = {
        {"the component alone", true, [](Ending& c, GameObject&, GameObject&) -> Object* { return &c; },
         {"disable", "destroy"}},
        {"its object", true, [](Ending&, GameObject& g, GameObject&) -> Object* { return &g; }, {"disable", "destroy"}},
        {"its parent", true, [](Ending&, GameObject&, GameObject& p) -> Object* { return &p; }, {"disable", "destroy"}},
        // Never woken nor enabled: nothing to tell.
        {"alone, never woken", false, [](Ending& c, GameObject&, GameObject&) -> Object* { return &c; }, {}},
        {"with its object, never woken", false, [](Ending&, GameObject& g, GameObject&) -> Object* { return &g; }, {}},
    };
    for (const Case& c : cases) {
        GameObject* parent = world().CreateObject("P");
        GameObject* g = world().CreateObject("G", parent->transform());
        // Has to come before AddComponent: on an active object the component would be woken and
        // enabled at once, and the "never woken" cases would test nothing new.
        g->SetActive(c.active);
        Ending* e = g->AddComponent<Ending>();
        Ref<Ending> ref(e);
        log_.clear();
        world().Destroy(c.target(*e, *g, *parent));
        EXPECT_EQ(log_, c.told) << c.what;
        EXPECT_FALSE(ref) << c.what;
        // A second destroy of what is already gone tells nothing more.
        world().Destroy(parent);
        EXPECT_EQ(log_, c.told) << c.what;
        // Destroyed objects are freed at the end of the frame, so the second destroy above must
        // come before this line. Afterwards the case's raw pointers no longer point to live
        // objects.
        Frames(1);
        // Where the component alone was destroyed, its object and parent went with the second
        // destroy, so the count reaches zero in every case.
        EXPECT_EQ(world().ObjectCount(), 0u) << c.what;
    }
}

TEST_F(CoreLifecycle, DelayedDestroyHappensAtEndOfTheFrameItFallsDue) {
    GameObject* g = world().CreateObject("G");
    world().Destroy(g, 0.05f);
    // Two frames make 0.04 s, short of the 0.05 s delay; the third brings it to 0.06 s and the
    // object goes. After that it is looked up by name, because the pointer may no longer be used.
    Frames(2, 0.02f);
    EXPECT_TRUE(g->IsAlive());
    Frames(1, 0.02f);
    EXPECT_EQ(world().Find("G"), nullptr);
}

TEST_F(CoreLifecycle, InstantiateCopiesFieldsAndRedirectsInnerReferences) {
    GameObject* src = world().CreateObject("Src");
    GameObject* inner = world().CreateObject("Inner", src->transform());
    auto* r = src->AddComponent<Recorder>();
    r->label = "copy";
    // The target is a child of the copied object and so part of what is copied. The copy's
    // reference must therefore lead to the new child and not to this one.
    r->other = inner;
    GameObject* copy = world().Instantiate(*src, Vec3{1, 2, 3}, Quat::Identity());
    auto* rc = copy->GetComponent<Recorder>();
    EXPECT_EQ(rc->label, "copy");
    // Asserted, because the reference is followed below.
    ASSERT_TRUE(rc->other);
    EXPECT_NE(rc->other.get(), inner);
    EXPECT_EQ(rc->other->transform()->parent(), copy->transform());
    EXPECT_EQ(copy->transform()->position(), (Vec3{1, 2, 3}));
}

TEST_F(CoreLifecycle, InactiveObjectAwakesWhenActivated) {
    GameObject* g = world().CreateObject("G");
    g->SetActive(false);
    g->AddComponent<Recorder>();
    EXPECT_TRUE(log_.empty());
    // The object exists but is inactive, and Find passes over inactive objects.
    EXPECT_EQ(world().Find("G"), nullptr);
    // Awake runs inside this call; no frame is needed.
    g->SetActive(true);
    EXPECT_EQ(log_, std::vector<std::string>{"awake r"});
}

TEST_F(CoreLifecycle, SendMessageReachesMethodsByName) {
    GameObject* g = world().CreateObject("G");
    auto* r = g->AddComponent<Recorder>();
    // The result is the number of methods reached, so an unknown name gives 0 and no error.
    EXPECT_EQ(g->SendMessage("Hit"), 1);
    EXPECT_EQ(g->SendMessage("Nope"), 0);
    EXPECT_EQ(r->hits, 1);
}

TEST_F(CoreLifecycle, FixedStepsFollowScaledTimeWithAnAccumulator) {
    GameObject* g = world().CreateObject("G");
    g->AddComponent<Recorder>();
    // Lets Start run in a frame too short for a fixed step, so that the counts below begin from a
    // clean journal.
    Frames(1, 0.001f);
    log_.clear();
    // Each frame is longer than one step but shorter than two, so the fourth step comes from time
    // carried over: the first frame leaves 0.01 s, which makes 0.04 s and two steps in the second.
    Frames(3, 0.03f);  // 0.09 s: four steps of 0.02 s
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "fixed r"), 4);
    // At scale 0 no scaled time passes, so fixed steps stop, but Update is still called once per
    // frame.
    Time::SetTimeScale(0);
    log_.clear();
    Frames(5, 0.03f);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "fixed r"), 0);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "update r"), 5);
}

struct BadSceneCase {
    const char* text;
    // The whole message, compared exactly. It must begin with the file name and a colon, because
    // the test's name is cut from what follows.
    const char* error;
};

// This fixture does not set the journal, so a scene listed here has to fail before a Recorder in
// it is woken.
class CoreSceneErrors : public testing_support::EngineTest, public ::testing::WithParamInterface<BadSceneCase> {};

TEST_P(CoreSceneErrors, NameFilePathAndProblemAndLeaveNothingBehind) {
    WriteAsset("scenes/bad.json", GetParam().text);
    try {
        SceneLoader::LoadScene(world(), "scenes/bad.json");
        FAIL() << "no error";
    } catch (const LoadError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().error);
    }
    // Nothing is unloaded and no frame is run first: the failed load itself must remove what it
    // had made, such as the valid object A ahead of a faulty B.
    EXPECT_EQ(world().ObjectCount(), 0u);
}

// Broken JSON is located by line and column, wrong content by its path with indices from 0, so
// /objects/1 is the second object. The two large numbers fail at different stages: 1e400 is too
// big for a double and stops the parser, while 1e39 fits a double but not a float and is refused
// when the position is read. The newline in the last key is shown escaped, which keeps the message
// on one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreSceneErrors,
    ::testing::Values(
        BadSceneCase{R"({"objects":[{"name":"A","components":[{"class":"Recorder","label":true}]}]})",
                     "scenes/bad.json: /objects/0/components/0/label: expected a text, got true"},
        BadSceneCase{R"({"objects":[{"name":"A"},{"name":"B","components":[{"class":"Nope"}]}]})",
                     "scenes/bad.json: /objects/1/components/0/class: unknown component class 'Nope'"},
        BadSceneCase{R"({"objects":[{"name":"A","components":[{"class":"Recorder","colour":1}]}]})",
                     "scenes/bad.json: /objects/0/components/0/colour: unknown field of Recorder"},
        BadSceneCase{R"({"objects":[{"name":"A","components":[{"class":"Recorder","other":{"object":"Z"}}]}]})",
                     "scenes/bad.json: /objects/0/components/0/other/object: no object 'Z' in this file"},
        BadSceneCase{"{\"objects\":[\n{\"name\": }]}",
                     "scenes/bad.json: line 2, column 10: not valid JSON: syntax error while parsing value - "
                     "unexpected '}'; expected '[', '{', or a literal"},
        BadSceneCase{R"({"objects":[{"name":"A","layer":40}]})",
                     "scenes/bad.json: /objects/0/layer: expected a layer from 0 to 31, got 40"},
        BadSceneCase{"{\"objects\":[\n  {\"position\": [1e400, 0, 0]}]}",
                     "scenes/bad.json: line 2, column 17: not valid JSON: number overflow parsing '1e400'"},
        BadSceneCase{R"({"objects":[{"name":"A","position":[0,1e39,0]}]})",
                     "scenes/bad.json: /objects/0/position: expected a list of 3 numbers, got 1e+39"},
        BadSceneCase{R"({"objects":[{"name":"A","line\nbreak":1}]})",
                     "scenes/bad.json: /objects/0/line\\nbreak: unknown key of an object"}),
                         testing_support::NameBy([](const BadSceneCase& c) {
        // Drops the prefix shared by all the messages, leaving the part that tells the cases
        // apart.
        return std::string(c.error).substr(std::string_view("scenes/bad.json: ").size());
    }));

}  // namespace

TEST_F(CoreLifecycle, AFailingCallbackIsLoggedAndTheFrameGoesOn) {
    LogCapture logs;
    GameObject* g = world().CreateObject("Broken");
    g->AddComponent<Failing>();
    g->AddComponent<Recorder>()->label = "after";
    Frames(2);
    // The component after the failing one still starts and updates in both frames.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "start after"), 1);
    // One update per frame, although the component attached before it throws in both.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "update after"), 2);
    EXPECT_TRUE(logs.Contains("Start of Failing on 'Broken' failed: no start", LogLevel::Error));
    // A component whose Start threw is still updated, so its Update failure is logged as well.
    EXPECT_TRUE(logs.Contains("Update of Failing on 'Broken' failed: no update", LogLevel::Error));
}
