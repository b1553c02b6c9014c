// Screens as the game states open them when they are activated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/bootstrap.h"
#include "framework/registries.h"
#include "framework/ui/game_system_with_screen.h"
#include "framework/ui/ui_manager.h"
#include "support/framework_fixture.h"
#include "engine/core/reflection.h"

using namespace Brastel;

namespace {

// A function-local static, so every screen, system and watcher in a test appends to one log in
// call order. It outlives each test, which is why SetUp empties it.
std::vector<std::string>& Seen() {
    static std::vector<std::string> j;
    return j;
}

// Logs before handing over to UIScreen, so a line marks the moment the call arrived, whatever the
// base then does. The name in the line comes from the screen's type value, not from its class.
class FlowScreen : public UIScreen {
    ENGINE_OBJECT(FlowScreen, UIScreen)
public:
    void Open() override {
        Seen().push_back(engine::EnumName(type) + " open");
        UIScreen::Open();
    }
    void Close() override {
        Seen().push_back(engine::EnumName(type) + " close");
        UIScreen::Close();
    }
};
ENGINE_REGISTER(FlowScreen) {}
// One class per screen: the manager registers derived screens by class.
class FlowScreenL : public FlowScreen {
    ENGINE_OBJECT(FlowScreenL, FlowScreen)
};
ENGINE_REGISTER(FlowScreenL) {}
class FlowScreenT : public FlowScreen {
    ENGINE_OBJECT(FlowScreenT, FlowScreen)
};
ENGINE_REGISTER(FlowScreenT) {}
class FlowScreenG : public FlowScreen {
    ENGINE_OBJECT(FlowScreenG, FlowScreen)
};
ENGINE_REGISTER(FlowScreenG) {}
class FlowScreenF : public FlowScreen {
    ENGINE_OBJECT(FlowScreenF, FlowScreen)
};
ENGINE_REGISTER(FlowScreenF) {}

// Reports from OnInit which of its two references are filled by then.
class ScreenedSystem : public GameSystemWithScreen<FlowScreenG>, public IIniting {
    ENGINE_OBJECT(ScreenedSystem, GameSystemWithScreen<FlowScreenG>)
public:
    void OnInit() override {
        Seen().push_back(std::string("init: screen ") + (screen ? "set" : "empty") + ", game " +
                         (game ? "set" : "empty"));
    }
    // Lets the watcher, which is not a system, ask about game without reaching for the member
    // itself.
    bool HasGame() const { return game != nullptr; }
};
ENGINE_REGISTER(ScreenedSystem) {}

// Looks at the system in the installers' start step (order 10).
class ScreenedSystemWatcher : public engine::Component {
    ENGINE_OBJECT(ScreenedSystemWatcher, engine::Component)
public:
    // Filled from the scene's "system" entry. Start uses it unchecked, so a scene with a watcher
    // must name an object that carries a ScreenedSystem.
    ScreenedSystem* system = nullptr;
    void Start() override {
        Seen().push_back(std::string("order 10: screen ") + (system->screen ? "set" : "empty") + ", game " +
                         (system->HasGame() ? "set" : "empty"));
    }
};
ENGINE_REGISTER(ScreenedSystemWatcher) {
    t.Field("system", &ScreenedSystemWatcher::system);
    t.ExecutionOrder(10);
}

// extra is pasted straight after the allowedTransitions array, so it must be empty or begin with a
// comma; children must be a complete JSON array. Every state gets an empty transition list, which
// the reactivation test relies on.
std::string StateEntry(const std::string& type, const std::string& extra = "", const std::string& children = "[]") {
    return R"({"name":")" + type + R"(","components":[{"class":"GameStateSetuper","type":")" + type +
           R"(","allowedTransitions":[])" + extra + R"(}],"children":)" + children + "}";
}
// ScreenEntry("Game", "FlowScreenG") gives an object "Game screen" with a child "Game view". The
// tests look at the child to tell whether the screen is shown.
std::string ScreenEntry(const std::string& type, const std::string& cls) {
    return R"({"name":")" + type + R"( screen","components":[{"class":")" + cls + R"(","type":")" + type +
           R"("}],"children":[{"name":")" + type + R"( view"}]})";
}
// The close lines in the expectations follow this order, Loading, TapToStart, Game, Finish, so
// reordering the entries changes the expected logs.
const std::string kAllScreens = ScreenEntry("Loading", "FlowScreenL") + "," +
                                ScreenEntry("TapToStart", "FlowScreenT") + "," + ScreenEntry("Game", "FlowScreenG") +
                                "," + ScreenEntry("Finish", "FlowScreenF");

class UiStates : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        Brastel::ResetRegistries();
        Seen().clear();
    }
    void TearDown() override {
        FrameworkTest::TearDown();
        Brastel::ResetRegistries();
    }
    // The hub scene with a screen manager and `ui` objects in front of it.
    void LoadWithUi(const std::string& ui, const std::string& states, const std::string& order) {
        std::string scene = Scene(states, order);
        // Must match the opening characters of Scene()'s text exactly: the replace below cuts by
        // length and does not compare. A comma is added after ui, so ui must hold at least one
        // object.
        std::string head = R"({"objects":[)";
        scene.replace(0, head.size(),
                      head + R"({"name":"Background","components":[{"class":"Image"}]},)"
                             R"({"name":"Manager","components":[{"class":"UIManager","backgroundScreen":{"object":"Background"}}]},)" +
                          ui + ",");
        Load(scene);
    }
    // Reads the object's own active flag, not that of its parents. An unknown name records a
    // failure as well as returning false, so a misspelled name cannot satisfy an EXPECT_FALSE.
    bool Shown(const std::string& name) {
        for (engine::GameObject* g : world().objects())
            if (g->IsAlive() && g->name() == name) return g->activeSelf();
        ADD_FAILURE() << "no object " << name;
        return false;
    }
    std::vector<std::string> Take() {
        // Plain auto makes a copy; with auto& the clear below would empty the result too.
        auto s = Seen();
        Seen().clear();
        return s;
    }
};

using StateLines = std::vector<std::string>;

// Chain [Loading, Game, Finish] entered through Game.
const std::string kChain =
    "[" + StateEntry("Loading", R"(,"useAdditionalScreens":true,"additionalScreens":["TapToStart"])") + "," +
    StateEntry("TapToStart") + "," +
    StateEntry("Game", R"(,"useAdditionalStates":true,"additionalStatesInTheBegining":["Loading"],)"
                  R"("additionalStatesInTheEnd":["Finish"],"useAdditionalScreens":true,"additionalScreens":["Loading"])") +
    "," + StateEntry("Finish", R"(,"useAdditionalScreens":true,"additionalScreens":["TapToStart"])") + "]";
// TapToStart comes up three times: opened for Loading, closed with all the others, then opened for
// Finish. Only the last opening lasts.
const StateLines kChainOpening = {"TapToStart open",  // the extra screen of the state before Game...
                             "Loading close",   "TapToStart close", "Game close", "Finish close",  // ...closed again
                             "Game open",       "Loading open",  // Game's own screen, then its extra one
                             "TapToStart open"};                 // the extra screen of the state after it

TEST_F(UiStates, ActivationOpensTheStatesOwnScreenAndTheExtraScreensOfItsChain) {
    LoadWithUi(kAllScreens, kChain, R"(["Game"])");
    EXPECT_EQ(Take(), kChainOpening);
    EXPECT_TRUE(Shown("Game view"));
    EXPECT_TRUE(Shown("Loading view"));
    EXPECT_TRUE(Shown("TapToStart view"));
    EXPECT_FALSE(Shown("Finish view")) << "a member's own screen is not opened";
}

TEST_F(UiStates, ReactivatingTheSameStateOpensItsScreensAgain) {
    LoadWithUi(kAllScreens, kChain, R"(["Game"])");
    // Drops the eight lines logged while loading, so the comparison below sees only what the
    // refused change causes.
    Take();
    Bootstrap::ChangeGameState(EGamestate::Finish);  // refused: Game allows no transition
    // The refusal still ends in the full opening sequence of Game, closes included.
    EXPECT_EQ(Take(), kChainOpening);
}

// TapToStart is activated but has neither a screen in this scene nor extra ones. The screens that
// do exist are still closed, hence two close lines and no open line.
TEST_F(UiStates, StateWithoutAnyScreenShowsNoScreen) {
    LoadWithUi(ScreenEntry("Loading", "FlowScreenL") + "," + ScreenEntry("Game", "FlowScreenG"),
               "[" + StateEntry("TapToStart") + "," + StateEntry("Game") + "]", R"(["TapToStart"])");
    EXPECT_FALSE(Shown("Loading view"));
    EXPECT_FALSE(Shown("Game view"));
    EXPECT_EQ(Take(), (StateLines{"Loading close", "Game close"}));
}

TEST_F(UiStates, SystemWithAScreenHasItBeforeInjectionAndBeforeAnyContractCall) {
    // The watcher refers to "sys" by name, although that object appears later in the scene, as a
    // child of the Game state.
    LoadWithUi(kAllScreens + R"(,{"name":"Watcher","components":[{"class":"ScreenedSystemWatcher","system":{"object":"sys"}}]})",
               "[" + StateEntry("Game", "", R"([{"name":"sys","components":[{"class":"ScreenedSystem"}]}])") + "]",
               R"(["Game"])");
    StateLines seen = Take();
    // With fewer than two lines, front and back could be the same entry, or not exist. Lines
    // between them are not checked.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), "order 10: screen set, game empty");
    EXPECT_EQ(seen.back(), "init: screen set, game set");
    auto* sys = Bootstrap::GetSystem<ScreenedSystem>();
    // The injected screen must be the very instance the manager hands out, not merely one of the
    // same class.
    EXPECT_EQ(sys->screen.get(), UIManager::GetUIScreen<FlowScreenG>());
    // Reflection must show the template as a type of its own between ScreenedSystem and
    // GameSystem, with screen declared on it rather than inherited.
    const engine::TypeInfo* base = sys->ClassInfo().base;
    EXPECT_EQ(base->name, "GameSystemWithScreen<FlowScreenG>");
    EXPECT_EQ(base->base, &GameSystem::StaticType());
    ASSERT_NE(base->FindOwnField("screen"), nullptr);
}

}  // namespace
