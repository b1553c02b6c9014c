/*
 * Runs the game framework on small JSON scenes, covering start, state changes, injection, restarts
 * and refused scenes, then checks the state machine and the save functions by themselves. Helpers
 * build the scene text, and the systems in it write a line to a shared journal at each contract
 * call, so a test can compare the exact order of calls. Load already carries out the start, which
 * is why init lines are there before the first frame. TakeJournal returns the lines and empties
 * the journal for the next comparison.
 */
#include <gtest/gtest.h>

#include "framework/fsm_processor.h"
#include "framework/game_state_setuper.h"
#include "framework/game_state.h"
#include "framework/game_system.h"
#include "framework/injections_installer.h"
#include "framework/save/player_data_installer.h"
#include "framework/save/save_extension.h"
#include "support/alloc_counter.h"
#include "support/framework_fixture.h"
#include "engine/core/one_line.h"
#include "engine/core/reflection.h"
#include "support/case_names.h"

using namespace Brastel;
using testing_support::Journal;

namespace testing_support {
std::vector<std::string>& Journal() {
    // Created at the first call, so it is ready whatever the order of static initialisation. It
    // lives until the process ends, so lines left by one step stay until they are cleared.
    static std::vector<std::string> j;
    return j;
}
}  // namespace testing_support

namespace {

// Journals every contract call; optionally asks for a state change in OnUpdate.
class JournalSystem : public GameSystem, public IIniting, public IUpdating, public IFixedUpdating, public IDisposing {
    ENGINE_OBJECT(JournalSystem, GameSystem)
public:
    std::string label = "sys";
    // Zero means no request, so the state change for value 0 can't be asked for through this
    // field.
    EGamestate requestOnUpdate = static_cast<EGamestate>(0);
    void OnInit() override {
        Journal().push_back(label + " init");
        // Keeps the injected pointers as they were during init. A null in one of these copies
        // would show that injection came too late, even if the field is filled afterwards.
        seenPlayer = player;
        seenGame = game;
        seenConfig = config;
    }
    void OnUpdate() override {
        Journal().push_back(label + " update");
        if (static_cast<int>(requestOnUpdate) != 0) {
            EGamestate s = requestOnUpdate;
            // Cleared before the call because the change is carried out inside it; one request
            // then gives one change, whatever happens to this system meanwhile.
            requestOnUpdate = static_cast<EGamestate>(0);
            Bootstrap::ChangeGameState(s);
        }
    }
    void OnFixedUpdate() override { Journal().push_back(label + " fixed"); }
    void OnDispose() override { Journal().push_back(label + " dispose"); }
    PlayerData* seenPlayer = nullptr;
    GameData* seenGame = nullptr;
    GameConfig* seenConfig = nullptr;
    // Reads the field as it is now, unlike seenPlayer, for systems whose OnInit never ran and for
    // checks after a restart.
    PlayerData* Player() const { return player; }
    GameData* Game() const { return game; }
};
ENGINE_REGISTER(JournalSystem) {
    // Sys writes "label" into the scene text, and the loader sets it through this registration.
    // The subclasses below inherit it, so their own registrations can be empty.
    t.Field("label", &JournalSystem::label);
    t.Field("requestOnUpdate", &JournalSystem::requestOnUpdate);
}
// Distinct classes: the registry keys systems by exact class.
class SysA : public JournalSystem {
    ENGINE_OBJECT(SysA, JournalSystem)
};
ENGINE_REGISTER(SysA) {}
class SysB : public JournalSystem {
    ENGINE_OBJECT(SysB, JournalSystem)
};
ENGINE_REGISTER(SysB) {}
class SysC : public JournalSystem {
    ENGINE_OBJECT(SysC, JournalSystem)
};
ENGINE_REGISTER(SysC) {}
class SysD : public JournalSystem {
    ENGINE_OBJECT(SysD, JournalSystem)
};
ENGINE_REGISTER(SysD) {}

// Has no init, update or dispose contract, to show that registration and injection don't depend on
// one.
class NoContractSystem : public GameSystem {
    ENGINE_OBJECT(NoContractSystem, GameSystem)
public:
    PlayerData* Player() const { return player; }
};
ENGINE_REGISTER(NoContractSystem) {}

// A base with a private run-record field, and a system adding fields of its own.
class PrivateBase : public GameSystem {
    ENGINE_OBJECT(PrivateBase, GameSystem)
public:
    GameData* BaseGame() const { return hidden; }

private:
    // Registered as private in the base, so the injection test can tell whether a derived system's
    // injection reaches it.
    GameData* hidden = nullptr;
};
ENGINE_REGISTER(PrivateBase) { t.Field("hidden", &PrivateBase::hidden, engine::Access::Private); }
class OwnFieldsSystem : public PrivateBase {
    ENGINE_OBJECT(OwnFieldsSystem, PrivateBase)
public:
    PlayerData* extraPlayer = nullptr;
    GameData* OwnGame() const { return mine; }

private:
    // Private like the base's field, but declared by the injected class itself, so it does get
    // filled.
    GameData* mine = nullptr;
};
ENGINE_REGISTER(OwnFieldsSystem) {
    t.Field("extraPlayer", &OwnFieldsSystem::extraPlayer);
    t.Field("mine", &OwnFieldsSystem::mine, engine::Access::Private);
}

// Builds one state object with a GameStateSetuper and its systems as children. The arguments
// allowed and children are finished JSON arrays. The text in extra is pasted straight after the
// transitions, so it has to bring its own leading comma, as in ,"isRestarting":true.
std::string State(const std::string& type, const std::string& allowed, const std::string& children,
                  const std::string& extra = "") {
    return R"({"name":")" + type + R"(","components":[{"class":"GameStateSetuper","type":")" + type +
           R"(","allowedTransitions":)" + allowed + extra + R"(}],"children":)" + children + "}";
}
// One child object holding one system. The label doubles as the object's name, so journal lines
// can be matched to the scene. Neither argument is escaped, so a quote in one would break the
// JSON.
std::string Sys(const std::string& cls, const std::string& label, bool active = true) {
    return R"({"name":")" + label + R"(","active":)" + (active ? "true" : "false") + R"(,"components":[{"class":")" +
           cls + R"(","label":")" + label + R"("}]})";
}

using Lines = std::vector<std::string>;

class FrameworkFlow : public testing_support::FrameworkTest {};

TEST_F(FrameworkFlow, StartSequenceInjectsBeforeInitAndDefersTheFirstUpdateByAFrame) {
    // Scene takes the list of states and the start order, both as JSON text.
    Load(Scene("[" + State("Game", "[]", "[" + Sys("SysA", "a") + "]") + "]", R"(["Game"])"));
    EXPECT_EQ(TakeJournal(), Lines{"a init"});
    auto* a = Bootstrap::GetSystem<SysA>();
    ASSERT_NE(a->seenPlayer, nullptr);
    ASSERT_NE(a->seenGame, nullptr);
    ASSERT_NE(a->seenConfig, nullptr);
    EXPECT_EQ(a->seenGame->Lives, 3);
    EXPECT_FALSE(a->seenGame->Player);
    Frames(1, 0.02f);  // the restore runs after this frame's updates
    EXPECT_EQ(TakeJournal(), Lines{});
    Frames(1, 0.02f);
    // A frame of 0.02 s holds one physics step here, and that step comes before the update.
    EXPECT_EQ(TakeJournal(), (Lines{"a fixed", "a update"}));
}

TEST_F(FrameworkFlow, StartOrderIsWalkedAndARefusedStepIsLogged) {
    // TapToStart allows just Game, so the Finish step is refused and logged. The walk doesn't stop
    // there: it tries Game next, still from TapToStart, and that is allowed.
    Load(Scene("[" + State("Loading", R"(["TapToStart"])", "[" + Sys("SysA", "load") + "]") + "," +
                   State("TapToStart", R"(["Game"])", "[" + Sys("SysB", "menu") + "]") + "," +
                   State("Game", R"(["Finish"])", "[]") + "," + State("Finish", "[]", "[]") + "]",
               R"(["Loading","TapToStart","Finish","Game"])"));
    EXPECT_TRUE(log.Contains("State changed to TapToStart!", engine::LogLevel::Info));
    EXPECT_TRUE(log.Contains("Not allowed transition from TapToStart to Finish!", engine::LogLevel::Error));
    EXPECT_TRUE(log.Contains("State changed to Game!", engine::LogLevel::Info));
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
    // The walk goes through the installer, not the hub's request.
    EXPECT_EQ(static_cast<int>(Bootstrap::GetLastGamestate()), 0);
    Bootstrap::ChangeGameState(EGamestate::Loading);  // refused from Game
    // The last state is recorded even though the request was refused, so it goes from 0 to Game
    // and equals the current state.
    EXPECT_EQ(Bootstrap::GetLastGamestate(), EGamestate::Game);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
}

TEST_F(FrameworkFlow, OnlySystemsOnActiveDirectChildrenAreRegistered) {
    // Four children: an active system, one on an inactive object, one sitting a level deeper under
    // "Deep", and one without contracts. The first and the last are registered.
    std::string children = "[" + Sys("SysA", "on") + "," + Sys("SysB", "off", false) + R"(,{"name":"Deep","children":[)" +
                           Sys("SysC", "deep") + "]}," + R"({"name":"None","components":[{"class":"NoContractSystem"}]}])";
    Load(Scene("[" + State("Game", "[]", children) + "]", R"(["Game"])"));
    EXPECT_NO_THROW(Bootstrap::GetSystem<SysA>());
    EXPECT_THROW(Bootstrap::GetSystem<SysB>(), KeyNotFoundException);
    EXPECT_THROW(Bootstrap::GetSystem<SysC>(), KeyNotFoundException);
    // Lookup goes by exact class, so asking for the base finds nothing although systems derived
    // from it are registered.
    EXPECT_THROW(Bootstrap::GetSystem<GameSystem>(), KeyNotFoundException);
    EXPECT_NE(Bootstrap::GetSystem<NoContractSystem>()->Player(), nullptr);
    // The argument true includes inactive objects, without which this one wouldn't be found. Its
    // null record shows that it was left out of injection as well.
    auto* off = engine::Engine::Current()->world().FindObjectOfType<SysB>(true);
    EXPECT_EQ(off->Player(), nullptr);
    EXPECT_EQ(TakeJournal(), Lines{"on init"});
}

TEST_F(FrameworkFlow, ChangeRequestedInsideAnUpdateHappensAtOnceAndTheOldChainFinishesTheFrame) {
    // Loading is appended to Game's chain, so "late" updates after "first" while Game is current.
    std::string game = State("Game", R"(["Finish"])", "[" + Sys("SysA", "first") + "]",
                             R"(,"useAdditionalStates":true,"additionalStatesInTheEnd":["Loading"])");
    Load(Scene("[" + game + "," + State("Loading", "[]", "[" + Sys("SysB", "late") + "]") + "," +
                   State("Finish", "[]", "[" + Sys("SysC", "fin") + "]") + "]",
               R"(["Game"])"));
    // Set after the load, so it fires at the first update. That falls in the second of the two
    // frames below, as the first one runs with empty lists.
    Bootstrap::GetSystem<SysA>()->requestOnUpdate = EGamestate::Finish;
    Frames(2, 0.001f);  // no physics step at this frame time
    // first's request initialises Finish inside the call; "late" still gets this frame's update.
    EXPECT_EQ(TakeJournal(), (Lines{"first init", "late init", "first update", "fin init", "late update"}));
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
}

TEST_F(FrameworkFlow, RefusedChangeDisposesAndReinitialisesRestartingStates) {
    Load(Scene("[" + State("Game", "[]", "[" + Sys("SysA", "a") + "]", R"(,"isRestarting":true)") + "]",
               R"(["Game"])"));
    // Drops the init line written during the load, so the next comparison shows just what the
    // request caused.
    TakeJournal();
    // Finish isn't in this scene, but the transition check comes before any lookup, so the request
    // ends in a logged refusal and not in an exception. The dispose and init happen within this
    // call, before a frame runs.
    Bootstrap::ChangeGameState(EGamestate::Finish);
    EXPECT_EQ(TakeJournal(), (Lines{"a dispose", "a init"}));
    EXPECT_TRUE(log.Contains("Not allowed transition from Game to Finish!"));
    // The lists are empty for the rest of the frame and come back one frame later.
    Frames(1, 0.001f);
    EXPECT_EQ(TakeJournal(), Lines{});
    Frames(1, 0.001f);
    EXPECT_EQ(TakeJournal(), Lines{"a update"});
}

TEST_F(FrameworkFlow, ChainOrderAndAStateListedTwice) {
    std::string game = State("Game", "[]", "[" + Sys("SysA", "s") + "]",
                             R"(,"useAdditionalStates":true,"additionalStatesInTheBegining":["Loading"],)"
                             R"("additionalStatesInTheEnd":["TapToStart","TapToStart"])");
    Load(Scene("[" + State("Loading", "[]", "[" + Sys("SysB", "a") + "]") + "," + game + "," +
                   State("TapToStart", "[]", "[" + Sys("SysC", "b") + "]", R"(,"isRestarting":true)") + "]",
               R"(["Game"])"));
    // The chain runs the beginning states, then the state's own systems, then the end states.
    // Duplicates aren't dropped: TapToStart is named twice, so its one system is initialised twice
    // and later updated twice per frame.
    EXPECT_EQ(TakeJournal(), (Lines{"a init", "s init", "b init", "b init"}));
    Frames(2, 0.001f);
    EXPECT_EQ(TakeJournal(), (Lines{"a update", "s update", "b update", "b update"}));
}

TEST_F(FrameworkFlow, DuplicateSystemClassAbortsInstallation) {
    Load(Scene("[" + State("Game", "[]", "[" + Sys("SysA", "x") + "," + Sys("SysA", "y") + "]") + "]", R"(["Game"])"));
    EXPECT_TRUE(log.Contains("two game systems of class SysA", engine::LogLevel::Error));
    // Both systems would need the same registry key. The installation gives up before a state
    // becomes current, so there is none to ask for, and neither system is initialised.
    EXPECT_THROW(Bootstrap::GetCurrentGamestate(), NullReferenceException);
    EXPECT_EQ(TakeJournal(), Lines{});
}

TEST_F(FrameworkFlow, MissingSystemIsNamedAsTheSceneSpellsIt) {
    Load(Scene("[" + State("Game", "[]", "[" + Sys("SysA", "a") + "]") + "]", R"(["Game"])"));
    // Returns the exception's text, or a marker text when nothing was thrown, so that both
    // outcomes show up in the comparison.
    auto message = [](auto fetch) {
        try {
            fetch();
        } catch (const KeyNotFoundException& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(message([] { Bootstrap::GetSystem<SysB>(); }), "no game system of class SysB is registered");
    EXPECT_EQ(message([] { Bootstrap::GetSystem<GameSystem>(); }), "no game system of class GameSystem is registered");
}

// A scene whose start brings up no state says so once, not every frame, and
// the hub reports it; the previous scene's states are gone, not reused.
TEST_F(FrameworkFlow, RestartIntoAFailingInstallationReportsOnceAndKeepsNothingOfTheOldScene) {
    const std::string good = Scene("[" + State("Game", "[]", "[" + Sys("SysA", "a") + "]") + "]", R"(["Game"])");
    const std::string failing =
        Scene("[" + State("Game", "[]", "[" + Sys("SysA", "x") + "," + Sys("SysA", "y") + "]") + "]", R"(["Game"])");
    Load(good);
    Frames(2);
    EXPECT_FALSE(Bootstrap::SceneStartFailed());
    // The restart reads the same path again, so rewriting the file decides which scene comes up
    // next.
    WriteAsset("scenes/test.json", failing);
    TakeJournal();
    Bootstrap::GameRestart(0);
    Frames(1);  // the old scene finishes this frame
    EXPECT_EQ(TakeJournal(), (Lines{"a dispose", "a fixed", "a update"}));
    // Enough frames for a message sent once per frame to pile up; the count further down must
    // still be 1.
    Frames(9);
    EXPECT_TRUE(Bootstrap::SceneStartFailed());
    EXPECT_EQ(Bootstrap::registry().currentState, nullptr);
    EXPECT_TRUE(Bootstrap::registry().gameStates.empty());
    EXPECT_THROW(Bootstrap::GetSystem<SysA>(), KeyNotFoundException);
    EXPECT_EQ(TakeJournal(), Lines{});  // nothing reaches the gone scene's system
    size_t saidNoState = 0;
    // The comparison gives 0 or 1, so the sum is the number of lines with this text.
    for (auto& l : log.lines()) saidNoState += l.text.find("the game did not start") != std::string::npos;
    EXPECT_EQ(saidNoState, 1u);
    EXPECT_FALSE(log.Contains("no game state is current yet"));
    WriteAsset("scenes/test.json", good);
    Bootstrap::GameRestart(0);
    // The path holds the good scene again, and a start that succeeds takes the failure flag back.
    Frames(2);
    EXPECT_FALSE(Bootstrap::SceneStartFailed());
}

// Components subscribed to the hub's events leave them when their scene goes,
// also when no hub of a new scene clears them.
TEST_F(FrameworkFlow, AGoneSceneLeavesNoSubscriberAndNoState) {
    Load(Scene("[" + State("Game", "[]", "[" + Sys("SysA", "a") + "]") + "]", R"(["Game"])"));
    WriteAsset("scenes/empty.json", R"({"objects":[]})");
    // A scene without objects loads although it has no hub. The refusals further down concern
    // scenes that hold some of the hub's parts.
    eng().LoadScenePathNow("scenes/empty.json");
    auto& r = Bootstrap::registry();
    EXPECT_EQ(r.OnSaveEvent.Count() + r.OnGamePreStartEvent.Count() + r.OnGameStartEvent.Count() +
                  r.OnStateChangedEvent.Count(),
              0u);
    EXPECT_EQ(r.currentState, nullptr);
    EXPECT_TRUE(r.gameStates.empty());
    Bootstrap::SaveGame();  // reaches nothing of the gone scene
    EXPECT_FALSE(engine::Prefs::HasKey("saveKey"));
    EXPECT_FALSE(Bootstrap::SceneStartFailed());  // no hub: nothing to start
}

// A game scene holds one hub with its three installers; anything else is
// refused at load, naming the place.
struct HubCase {
    const char* name;
    const char* from;  // replaced in the test scene...
    const char* to;    // ...by this
    const char* error;
};
class HubContract : public testing_support::FrameworkTest, public ::testing::WithParamInterface<HubCase> {};

TEST_P(HubContract, RefusedAtLoadWithThePlaceAndWhatIsWrong) {
    std::string scene = Scene("[" + State("Game", "[]", "[" + Sys("SysA", "a") + "]") + "]", R"(["Game"])");
    size_t at = scene.find(GetParam().from);
    // Fails with a clear message when the scene template no longer holds the text; replace would
    // throw if given npos.
    ASSERT_NE(at, std::string::npos);
    scene.replace(at, std::string(GetParam().from).size(), GetParam().to);
    try {
        Load(scene);
        FAIL() << "loaded";
    } catch (const engine::LoadError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("scenes/test.json: ") + GetParam().error);
    }
    // Inactive objects are searched too, so a leftover that was never switched on would also be
    // found.
    EXPECT_TRUE(world().FindObjectsOfType<GameStateSetuper>(true).empty());  // nothing of the file stays
}
// Positions in the expected errors follow the edited text. The unedited hub is object 0, with
// Bootstrap at component 0 and InjectionsInstaller at 3, so a doubled Bootstrap is reported at 1
// and a doubled InjectionsInstaller at 4. A change in the template's component order has to be
// carried over here.
INSTANTIATE_TEST_SUITE_P(
    Cases, HubContract,
    ::testing::Values(
        HubCase{"NoBootstrap", R"({"class":"Bootstrap","config":"configs/game.json"},)", "",
                "/objects/0/components/0: the scene has no Bootstrap: the game needs one hub object with Bootstrap, "
                "GameStateInstaller, PlayerDataInstaller and InjectionsInstaller"},
        HubCase{"TwoBootstraps", R"({"class":"Bootstrap","config":"configs/game.json"},)",
                R"({"class":"Bootstrap","config":"configs/game.json"},{"class":"Bootstrap"},)",
                "/objects/0/components/1: a second Bootstrap (the first is at /objects/0/components/0): the scene "
                "must have one hub"},
        HubCase{"NoPlayerDataInstaller", R"({"class":"PlayerDataInstaller"},)", "",
                "/objects/0/components: the hub has no PlayerDataInstaller: the game can't start without it"},
        HubCase{"NoInjectionsInstaller", R"(,{"class":"InjectionsInstaller"})", "",
                "/objects/0/components: the hub has no InjectionsInstaller: the game can't start without it"},
        HubCase{"TwoInjectionsInstallers", R"({"class":"InjectionsInstaller"})",
                R"({"class":"InjectionsInstaller"},{"class":"InjectionsInstaller"})",
                "/objects/0/components/4: a second InjectionsInstaller (the first is at /objects/0/components/3): "
                "the scene must have one"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FrameworkFlow, InjectionGivesTheLastMatchAndRespectsFieldAccess) {
    Load(Scene("[" + State("Game", "[]", R"([{"name":"O","components":[{"class":"OwnFieldsSystem"}]}])") + "]",
               R"(["Game"])"));
    auto* s = Bootstrap::GetSystem<OwnFieldsSystem>();
    auto& items = Bootstrap::registry().itemsToInject;
    ASSERT_EQ(items.size(), 3u);  // player record, config, run record
    EXPECT_EQ(s->extraPlayer, items[0].ptr);
    EXPECT_EQ(s->OwnGame(), items[2].ptr);
    // The private field of the base class is skipped, while the system's own private field above
    // was filled.
    EXPECT_EQ(s->BaseGame(), nullptr);
}

TEST_F(FrameworkFlow, AfterTwoRestartsEverySystemHoldsTheThirdSet) {
    Load(Scene("[" + State("Game", "[]", "[" + Sys("SysA", "a") + "]") + "]", R"(["Game"])"));
    for (int i = 0; i < 2; ++i) {
        Bootstrap::GameRestart(0);
        Frames(1);
    }
    auto& items = Bootstrap::registry().itemsToInject;
    // The list grows at each start and keeps the older entries: three starts with three items make
    // 9. The last match wins, so the systems get entries 6 and 8, the player and run records of
    // the third set.
    ASSERT_EQ(items.size(), 9u);
    auto* a = Bootstrap::GetSystem<SysA>();
    EXPECT_EQ(a->Player(), items[6].ptr);
    EXPECT_EQ(a->Game(), items[8].ptr);
}

TEST_F(FrameworkFlow, EmptyConfigStopsTheStartBeforeAnyState) {
    std::string scene = Scene("[" + State("Game", "[]", "[" + Sys("SysA", "a") + "]") + "]", R"(["Game"])");
    // 28 is the length of the replaced text: 8 for "config" with quotes, 1 for the colon, 19 for
    // the quoted path. It must be changed together with that text.
    scene.replace(scene.find(R"("config":"configs/game.json")"), 28, R"("config":null)");
    Load(scene);
    EXPECT_TRUE(log.Contains("empty entry in the injection list", engine::LogLevel::Error));
    EXPECT_EQ(TakeJournal(), Lines{});
}

TEST_F(FrameworkFlow, RestartDisposesEveryStateSavesAndStillRunsOnTheOldSceneThisFrame) {
    Load(Scene("[" + State("Game", R"(["Finish"])", "[" + Sys("SysA", "a") + "]") + "," +
                   State("Finish", "[]", "[" + Sys("SysB", "never") + "]") + "]",
               R"(["Game"])"));
    TakeJournal();
    auto* a = Bootstrap::GetSystem<SysA>();
    // Changes the record in memory; the store has no key until the restart below saves it.
    a->Player()->Level = 4;
    EXPECT_FALSE(engine::Prefs::HasKey("saveKey"));
    Bootstrap::GameRestart(0);
    // Finish was never entered, but its system is disposed too. The call does this at once, before
    // the frame that replaces the scene.
    EXPECT_EQ(TakeJournal(), (Lines{"a dispose", "never dispose"}));
    EXPECT_EQ(engine::Prefs::GetString("saveKey"), R"({"ConveyorGame":false,"Level":4})");
    EXPECT_EQ(Bootstrap::GetSystem<SysA>(), a);  // the old scene until the end of the frame
    const int64_t oldId = a->GetInstanceID();  // the new one may reuse the old one's memory
    Frames(1);
    EXPECT_NE(Bootstrap::GetSystem<SysA>()->GetInstanceID(), oldId);
    EXPECT_EQ(Bootstrap::GetSystem<SysA>()->Player()->Level, 4);
}

TEST_F(FrameworkFlow, NoAllocationsInTheFrameDispatchOnceListsAreRestored) {
    Load(Scene("[" + State("Game", "[]", "[" + Sys("SysA", "a") + "," + Sys("SysB", "b") + "]") + "]",
               R"(["Game"])"));
    // Brings the update lists back first, so that filling them isn't counted below.
    Frames(2, 0.02f);
    // clear() keeps the capacity, so the journal's vector doesn't allocate while the probe counts.
    // Lines such as "a update" are 8 characters and fit the small-string buffer of the common
    // standard libraries; long labels could add allocations of their own.
    Journal().reserve(1000);
    GameState* s = Bootstrap::registry().currentState;
    testing_support::AllocationProbe probe;
    for (int i = 0; i < 10; ++i) {
        Journal().clear();
        // Called on the state itself, so the count covers the dispatch and the systems but not the
        // rest of a frame.
        s->RunUpdate();
        s->RunFixedUpdate();
    }
    EXPECT_EQ(probe.count(), 0u);
}

// ---------------------------------------------------------------------------

class FsmTest : public testing_support::EngineTest {
protected:
    engine::LogCapture log;
    using Fsm = FSMProcessor<EGamestate, int>;
};

TEST_F(FsmTest, TransitionRules) {
    Fsm m;
    m.AddState(EGamestate::Loading, 1, {EGamestate::Game});
    m.AddState(EGamestate::Game, 3, {});
    m.AddState(EGamestate::TapToStart, 2, {EGamestate::TapToStart});
    // Values come back in the order they were added, not sorted.
    EXPECT_EQ(m.GetAllStates(), (std::vector<int>{1, 3, 2}));
    m.ChangeState(EGamestate::TapToStart);  // no state yet: anything registered goes
    EXPECT_EQ(m.State(), 2);
    m.ChangeState(EGamestate::TapToStart);  // in its own list
    EXPECT_EQ(m.State(), 2);
    m.ChangeState(EGamestate::Game);
    EXPECT_TRUE(log.Contains("Not allowed transition from TapToStart to Game!", engine::LogLevel::Error));
    EXPECT_EQ(m.State(), 2);
    m.SetState(EGamestate::Loading);  // already set: ignored
    EXPECT_EQ(m.State(), 2);
}

TEST_F(FsmTest, KeyAndTextsConstructorRefusesEveryChange) {
    // This constructor also makes Loading the current state, so no SetState is needed before the
    // change is tried. The texts in the third argument open no transition.
    Fsm m(EGamestate::Loading, 1, {"Game", "Finish"});
    m.AddState(EGamestate::Game, 3, {});
    m.ChangeState(EGamestate::Game);
    EXPECT_EQ(m.State(), 1);
    EXPECT_TRUE(log.Contains("Not allowed transition from Loading to Game!"));
}

TEST_F(FsmTest, Failures) {
    Fsm m;
    m.AddState(EGamestate::Loading, 1, {EGamestate::Finish});
    EXPECT_THROW(m.AddState(EGamestate::Loading, 9, {}), DuplicateKeyException);
    // AddState has already stored a transition list for Loading. A second list is refused, not
    // merged into the first.
    EXPECT_THROW(m.AddTransition(EGamestate::Loading, {}), DuplicateKeyException);
    EXPECT_THROW(m.GetState(EGamestate::Game), KeyNotFoundException);
    EXPECT_THROW(m.SetState(EGamestate::Game), KeyNotFoundException);
    m.SetState(EGamestate::Loading);
    EXPECT_THROW(m.ChangeState(EGamestate::Finish), KeyNotFoundException);  // allowed but unregistered
    // Logged before the lookup that throws, so this line can appear although the state is still
    // the old one.
    EXPECT_TRUE(log.Contains("State changed to Finish!"));
    EXPECT_EQ(m.State(), 1);
}

TEST_F(FsmTest, DelayedChangeWaitsRealTimeNotGameTime) {
    Fsm m;
    m.AddState(EGamestate::Loading, 1, {EGamestate::Game});
    m.AddState(EGamestate::Game, 3, {EGamestate::Loading});
    m.SetState(EGamestate::Loading);
    // A delay of 0 changes the state within the call, with no frame needed.
    m.ChangeState(EGamestate::Game, 0);
    EXPECT_EQ(m.State(), 3);
    m.ChangeState(EGamestate::Loading, 0.5f);
    // A negative delay leads to no change: the state is still 3 after the 29 frames below, and the
    // pending change of 0.5 s isn't cancelled by it.
    m.ChangeState(EGamestate::Loading, -1);
    EXPECT_EQ(m.State(), 3);
    engine::Time::SetTimeScale(0);
    // 29 frames of 1/60 s make about 0.483 s, just short of 0.5; two more make about 0.517 s. With
    // a time scale of 0 game time stands still, so the change can come from real time alone.
    Frames(29, 1.0f / 60);
    EXPECT_EQ(m.State(), 3);
    Frames(2, 1.0f / 60);
    EXPECT_EQ(m.State(), 1);
}

// ---------------------------------------------------------------------------

class SaveStore : public testing_support::FrameworkTest {};

TEST_F(SaveStore, LoadAndOverrideReturnTheObjectsTheyWereGiven) {
    auto fallback = std::make_shared<PlayerData>();
    // With nothing stored, the very pointer passed in comes back. Override likewise returns a
    // reference to its argument, so callers can go on using their own object.
    EXPECT_EQ(SaveExtension::Load<PlayerData>("k", fallback), fallback);
    PlayerData p;
    EXPECT_EQ(&SaveExtension::Override("k", p), &p);
    engine::Prefs::SetString("k", R"({"Level":7})");
    auto loaded = SaveExtension::Load<PlayerData>("k", fallback);
    EXPECT_NE(loaded, fallback);
    EXPECT_EQ(loaded->Level, 7);
    p.ConveyorGame = true;
    SaveExtension::Override("k", p);
    EXPECT_TRUE(p.ConveyorGame);  // not mentioned: kept
    EXPECT_EQ(p.Level, 7);
    SaveExtension::Save(p, "k");
    // Save takes the record first and the key second, the reverse of Load and Override. This call
    // replaces the text from the line before, so one key is left, with default values.
    SaveExtension::Save(PlayerData{}, "k");
    EXPECT_EQ(engine::Prefs::All().size(), 1u);
    EXPECT_EQ(engine::Prefs::GetString("k"), R"({"ConveyorGame":false,"Level":0})");
}

struct BadSave {
    std::string text;
};
void PrintTo(const BadSave& c, std::ostream* os) { *os << engine::Excerpt(c.text); }
class SaveStoreBad : public testing_support::FrameworkTest, public ::testing::WithParamInterface<BadSave> {};

TEST_P(SaveStoreBad, UnreadableRecordKeepsFreshValuesWarnsAndKeepsTheText) {
    engine::Prefs::SetString("saveKey", GetParam().text);
    PlayerData p;
    p.Level = 2;
    SaveExtension::Override("saveKey", p);
    EXPECT_EQ(p.Level, 2);
    EXPECT_TRUE(log.Contains("\"saveKey\" is unreadable", engine::LogLevel::Warning));
    // The rejected text is copied to a second key, so a later save under "saveKey" doesn't destroy
    // what the player had.
    EXPECT_EQ(engine::Prefs::GetString("saveKey.bad"), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Cases, SaveStoreBad,
                         ::testing::Values(BadSave{"{not json"}, BadSave{R"({"Level":"three"})"}, BadSave{"[1,2]"},
                                           BadSave{R"({"ConveyorGame":true,"Level":99999999999})"},
                                           // Levels the game can't play: wrapped, negative, past its last level.
                                           BadSave{R"({"Level":18446744073709551615})"}, BadSave{R"({"Level":-1})"},
                                           BadSave{R"({"Level":-5})"}, BadSave{R"({"Level":2147483646})"},
                                           BadSave{R"({"Level":2147483647})"}, BadSave{R"({"Level":1000000000})"},
                                           BadSave{R"({"Level":1000001})"},
                                           // Which of the two was meant can't be told.
                                           BadSave{R"({"ConveyorGame":true,"Level":9,"Level":2})"},
                                           BadSave{R"({"Level":9,"\u004cevel":2})"},
                                           BadSave{std::string("{\"Level\":3}\0{\"Coins\":9}", 23)}),
                         testing_support::NameBy([](const BadSave& c) { return c.text; }));

// A save from another build may hold members this record doesn't know: they
// are written back as they were read, after the record's own.
TEST_F(SaveStore, UnknownMembersOfTheStoredRecordSurviveTheNextSave) {
    struct Case {
        const char* stored;
        const char* saved;  // after Level 1 -> 2
    };
    // In the first case Coins stands before Level in the stored text but is written after it: the
    // record's own two members come first, then the unknown ones in the order they were read. The
    // second case has none, so nothing is added.
    for (Case c : {Case{R"({"Coins":9,"Level":1,"Skin":"red","Opts":{"a":[1,2.5]}})",
                        R"({"ConveyorGame":false,"Level":2,"Coins":9,"Skin":"red","Opts":{"a":[1,2.5]}})"},
                   Case{R"({"Level":1})", R"({"ConveyorGame":false,"Level":2})"}}) {
        engine::Prefs::SetString("saveKey", c.stored);
        PlayerData p;
        // This read is what notes the unknown members, so it has to come before the save that
        // writes them back.
        SaveExtension::Override("saveKey", p);
        ASSERT_EQ(p.Level, 1) << c.stored;
        p.AdvanceLevel();
        SaveExtension::Save(p, "saveKey");
        EXPECT_EQ(engine::Prefs::GetString("saveKey"), c.saved);
    }
    // Once the key is gone (a reset), nothing of an earlier text comes back.
    engine::Prefs::SetString("saveKey", R"({"Level":1,"Coins":9})");
    PlayerData p;
    SaveExtension::Override("saveKey", p);
    engine::Prefs::DeleteAll();
    // With the key gone this leaves p unchanged, so Level is still 1, but it drops the Coins noted
    // earlier. The save then writes the record's own members alone.
    SaveExtension::Override("saveKey", p);
    SaveExtension::Save(p, "saveKey");
    EXPECT_EQ(engine::Prefs::GetString("saveKey"), R"({"ConveyorGame":false,"Level":1})");
}

// What was kept came from one engine's store and goes back only there.
TEST_F(SaveStore, UnknownMembersStayWithTheEngineWhoseStoreHeldThem) {
    engine::Prefs::SetString("saveKey", R"({"Level":1,"Coins":9})");
    PlayerData p;
    SaveExtension::Override("saveKey", p);
    {
        engine::Engine other;  // current while it lives
        // The same record and key, but another engine's store is current, so Coins isn't written.
        SaveExtension::Save(p, "saveKey");
        EXPECT_EQ(engine::Prefs::GetString("saveKey"), R"({"ConveyorGame":false,"Level":1})");
    }
    // The inner engine is gone and the first one is current again; the Coins it had noted weren't
    // lost through the save made in between.
    SaveExtension::Save(p, "saveKey");
    EXPECT_EQ(engine::Prefs::GetString("saveKey"), R"({"ConveyorGame":false,"Level":1,"Coins":9})");
}

TEST_F(SaveStore, FirstRunWritesNothingUntilTheRestart) {
    Load(Scene("[" + State("Game", "[]", "[" + Sys("SysA", "a") + "]") + "]", R"(["Game"])"));
    auto* a = Bootstrap::GetSystem<SysA>();
    EXPECT_EQ(a->Player()->Level, 0);
    EXPECT_FALSE(a->Player()->ConveyorGame);
    a->Player()->Level = 1;
    // Frames alone don't write the changed level. The key appears once a save is made, as a
    // restart does.
    Frames(3);
    EXPECT_FALSE(engine::Prefs::HasKey("saveKey"));
}

}  // namespace
