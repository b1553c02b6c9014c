/*
 * Checks how UI screens are registered, looked up, opened and closed through UIManager's static
 * calls. Scenes are built as JSON text from small helpers, loaded into the world, and judged by
 * which objects are active, what the background image holds and what the probe screens wrote to a
 * shared journal. Loading a scene with a manager fills static registries, by state and by class,
 * that later calls depend on. Those registries and the journal outlive a test, so the fixture
 * resets both; tests also clear the journal midway to look at a single call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "framework/errors.h"
#include "framework/registries.h"
#include "framework/ui/ui_manager.h"
#include "framework/ui/ui_screen.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"
#include "support/case_names.h"

using namespace engine;
using Brastel::EGamestate;
using Brastel::KeyNotFoundException;
using Brastel::UIManager;
using Brastel::UIScreen;

namespace {

// One list shared by all probes, so it records the order of calls across screens and not just
// within one.
std::vector<std::string>& ScreenJournal() {
    static std::vector<std::string> j;
    return j;
}

// A derived screen that journals the calls the manager makes on it.
class ScreenProbe : public UIScreen {
    ENGINE_OBJECT(ScreenProbe, UIScreen)
public:
    // Set from the scene so that journal entries tell several probes apart.
    std::string label = "probe";
    // The entry is written before the base call, and the base call is still needed: tests also
    // check that probe screens really show and hide their objects.
    void Open() override {
        ScreenJournal().push_back(label + " open");
        UIScreen::Open();
    }
    void Close() override {
        ScreenJournal().push_back(label + " close");
        UIScreen::Close();
    }
    void Subscribe() override { ScreenJournal().push_back(label + " subscribe"); }
};
// Registering the field is what lets the "label" member in the scene JSON reach the probe.
ENGINE_REGISTER(ScreenProbe) { t.Field("label", &ScreenProbe::label); }

// Adds no behaviour, only a second class identity, so two probes can share a scene without
// colliding in the class registry.
class OtherScreenProbe : public ScreenProbe {
    ENGINE_OBJECT(OtherScreenProbe, ScreenProbe)
};
ENGINE_REGISTER(OtherScreenProbe) {}

// A screen object "<name>" with a first child "<name> view"; `fields` are
// extra JSON members of the component.
std::string Screen(const std::string& name, const std::string& type, const std::string& fields = "",
                   const std::string& cls = "UIScreen", bool active = true) {
    // The component sits on the named object and its visible part is the child, so tests can check
    // the two separately. `fields` follows the type member directly and must be empty or begin
    // with a comma.
    return R"({"name":")" + name + R"(","active":)" + (active ? "true" : "false") + R"(,"components":[{"class":")" +
           cls + R"(","type":")" + type + R"(")" + fields + R"(}],"children":[{"name":")" + name + R"( view"}]})";
}

// Background and Manager come first in every scene, which is why each further object can simply be
// put after a comma. An empty list still gives a valid scene.
std::string SceneOf(const std::vector<std::string>& objects) {
    std::string s = R"({"objects":[{"name":"Background","components":[{"class":"Image"}]},)"
                    R"({"name":"Manager","components":[{"class":"UIManager","backgroundScreen":{"object":"Background"}}]})";
    for (auto& o : objects) s += "," + o;
    return s + "]}";
}

class UiScreens : public testing_support::EngineTest {
protected:
    // The registries are static, so entries left by an earlier test would otherwise be visible
    // here.
    void SetUp() override {
        EngineTest::SetUp();
        Brastel::ResetRegistries();
        ScreenJournal().clear();
    }
    // The registries are emptied before the base fixture is torn down, so they do not carry this
    // test's screens into the next one.
    void TearDown() override {
        Brastel::ResetRegistries();
        EngineTest::TearDown();
    }
    void Load(const std::vector<std::string>& objects, const std::string& file = "scene.json") {
        WriteAsset(file, SceneOf(objects));
        SceneLoader::LoadScene(world(), file);
    }
    // Skips objects that are no longer alive, so a name reused after an unload does not lead to a
    // destroyed object. A missing name gives null, which Shown and Background dereference
    // unchecked.
    GameObject* Obj(const std::string& name) {
        for (GameObject* g : world().objects())
            if (g->IsAlive() && g->name() == name) return g;
        return nullptr;
    }
    // Reads the object's own active flag, not its parents', so "X view" can count as shown
    // whatever the state of "X".
    bool Shown(const std::string& name) { return Obj(name)->activeSelf(); }
    ui::Image* Background() { return Obj("Background")->GetComponent<ui::Image>(); }
};

// --- registration ---------------------------------------------------------

TEST_F(UiScreens, CreationRegistersActiveScreensByStateAndDerivedOnesByClass) {
    Load({Screen("Menu", "TapToStart", R"(,"label":"menu")", "ScreenProbe"), Screen("Play", "Game"),
          Screen("Hidden", "Finish", "", "UIScreen", false),
          Screen("End", "Loading", R"(,"label":"end")", "OtherScreenProbe")});
    const auto& r = UIManager::registry();
    // Three of the four screens are registered, in scene order; "Hidden" is left out because its
    // object is inactive at load.
    ASSERT_EQ(r.stateScreens.size(), 3u);
    EXPECT_EQ(r.stateScreens[0].first, EGamestate::TapToStart);
    EXPECT_EQ(r.stateScreens[1].first, EGamestate::Game);
    EXPECT_EQ(r.stateScreens[2].first, EGamestate::Loading);
    EXPECT_THROW(UIManager::GetUIScreen(EGamestate::Finish), KeyNotFoundException) << "inactive at load";
    // Only the two derived screens are registered by class; "Play" is a plain UIScreen and is
    // found by state alone.
    ASSERT_EQ(r.uiScreens.size(), 2u);
    // The class lookup is exact: OtherScreenProbe also derives from ScreenProbe, yet asking for
    // ScreenProbe gives "Menu" and not "End".
    EXPECT_EQ(UIManager::GetUIScreen<ScreenProbe>()->gameObject()->name(), "Menu");
    EXPECT_EQ(UIManager::GetUIScreen<OtherScreenProbe>()->gameObject()->name(), "End");
    EXPECT_EQ(ScreenJournal(), (std::vector<std::string>{"menu subscribe", "end subscribe"}));
    EXPECT_EQ(r.background.get(), Background());
    // Until a state opens one, every screen keeps its scene visibility.
    EXPECT_TRUE(Shown("Menu view"));
    EXPECT_TRUE(Shown("Play view"));
}

TEST_F(UiScreens, WithoutDerivedScreensTheClassRegistryIsEmpty) {
    Load({Screen("Menu", "TapToStart"), Screen("Play", "Game")});
    EXPECT_EQ(UIManager::registry().stateScreens.size(), 2u);
    EXPECT_TRUE(UIManager::registry().uiScreens.empty());
    // The base class itself is never a key, so this throws although two UIScreen objects are
    // registered by state.
    EXPECT_THROW(UIManager::GetUIScreen<UIScreen>(), KeyNotFoundException);
}

TEST_F(UiScreens, EachScenesManagerReplacesTheRegistries) {
    Load({Screen("Old", "Game", "", "ScreenProbe")}, "a.json");
    world().UnloadScene();
    // The second scene has no derived screen and no Game screen, so anything left over from the
    // first would show up in the checks below.
    Load({Screen("New", "Finish")}, "b.json");
    ASSERT_EQ(UIManager::registry().stateScreens.size(), 1u);
    EXPECT_EQ(UIManager::GetUIScreen(EGamestate::Finish)->gameObject()->name(), "New");
    EXPECT_THROW(UIManager::GetUIScreen(EGamestate::Game), KeyNotFoundException);
    EXPECT_TRUE(UIManager::registry().uiScreens.empty());
}

TEST_F(UiScreens, TwoScreensOfOneStateOrClassAreRefusedAndRegisterNothing) {
    // The capture has to exist before Load, because the clash is reported while the scene loads.
    LogCapture log;
    Load({Screen("A", "Game"), Screen("B", "Game")}, "a.json");
    EXPECT_TRUE(log.Contains("screens 'A' and 'B' both belong to state Game", LogLevel::Error));
    EXPECT_TRUE(UIManager::registry().stateScreens.empty());
    world().UnloadScene();
    log.Clear();
    // The states differ here and only the class clashes, yet the state registry must stay empty
    // too: one clash rejects the whole set, not just one entry.
    Load({Screen("C", "Game", "", "ScreenProbe"), Screen("D", "Finish", "", "ScreenProbe")}, "b.json");
    EXPECT_TRUE(log.Contains("screens 'C' and 'D' are both of class ScreenProbe", LogLevel::Error));
    EXPECT_TRUE(UIManager::registry().stateScreens.empty());
    // "C" and "D" are probes that would have journalled a subscribe, so the empty journal shows
    // that subscribing comes after the clash checks.
    EXPECT_TRUE(ScreenJournal().empty()) << "no screen is subscribed";
}

// --- the screen object ----------------------------------------------------

TEST_F(UiScreens, ScreenFromTheFirstChildLeavesTheComponentsObjectActive) {
    Load({Screen("Play", "Game"), Screen("Menu", "TapToStart")});
    UIManager::OpenScreen(EGamestate::TapToStart);
    EXPECT_TRUE(Shown("Menu view"));
    EXPECT_FALSE(Shown("Play view"));
    // Closing hides only the child. The object that carries the component stays active.
    EXPECT_TRUE(Shown("Play"));
    UIManager::OpenScreen(EGamestate::Game);
    EXPECT_FALSE(Shown("Menu view"));
    EXPECT_TRUE(Shown("Menu"));
}

TEST_F(UiScreens, ScreenSetInTheSceneIsUsedWhenNotTakenFromTheChild) {
    Load({R"({"name":"Panel"})", Screen("Play", "Game", R"(,"getScreenFromChild":false,"screen":{"object":"Panel"})")});
    // The close acts on "Panel", the object named in the scene, while the first child "Play view"
    // is left as it was.
    UIManager::CloseScreen(EGamestate::Game);
    EXPECT_FALSE(Shown("Panel"));
    EXPECT_TRUE(Shown("Play view"));
}

TEST_F(UiScreens, ChildlessScreenReportsItselfAndStillOpensAndCloses) {
    LogCapture log;
    Load({R"({"name":"Bare","components":[{"class":"UIScreen","type":"Game","elementsToHideOnOpen":[{"object":"Background"}]}]})"});
    EXPECT_TRUE(log.Contains("UIScreen on 'Bare': getScreenFromChild is set but the object has no child", LogLevel::Error));
    // With no child there is no view to show, but the hide list still works. The background goes
    // off only because it is on that list; an additional open does not touch it otherwise.
    UIManager::OpenScreenAdditionaly(EGamestate::Game);
    EXPECT_FALSE(Shown("Background"));
    EXPECT_TRUE(Shown("Bare"));
}

// --- OpenScreen -----------------------------------------------------------

struct ListSwitchCase {
    bool hideSwitch;
    bool showSwitch;
};

class UiScreenLists : public UiScreens, public ::testing::WithParamInterface<ListSwitchCase> {};

// Reopening the open screen closes it first: the show list comes back on, then
// the hide list goes off, so an object on both lists ends hidden. The authoring
// switches change nothing.
TEST_P(UiScreenLists, ReopeningAppliesShowThenHide) {
    std::string fields = std::string(R"(,"label":"play","hideElementsOnOpen":)") +
                         (GetParam().hideSwitch ? "true" : "false") + R"(,"showElementsOnHide":)" +
                         (GetParam().showSwitch ? "true" : "false") +
                         R"(,"elementsToHideOnOpen":[{"object":"Both"},{"object":"HideOnly"}],)"
                         R"("elementsToShowOnHide":[{"object":"Both"},{"object":"ShowOnly"}])";
    Load({R"({"name":"Both"})", R"({"name":"HideOnly"})", R"({"name":"ShowOnly","active":false})",
          Screen("Play", "Game", fields, "ScreenProbe")});
    // "ShowOnly" starts inactive and is shown afterwards, so even the first OpenScreen closes this
    // screen before opening it.
    UIManager::OpenScreen(EGamestate::Game);
    EXPECT_FALSE(Shown("Both"));
    EXPECT_FALSE(Shown("HideOnly"));
    EXPECT_TRUE(Shown("ShowOnly"));
    // Switched off again so that the second OpenScreen has to show it anew; otherwise the final
    // check would pass without the show list being applied.
    Obj("ShowOnly")->SetActive(false);
    // Drops the entries from loading and from the first open, leaving only the reopening to
    // compare.
    ScreenJournal().clear();
    UIManager::OpenScreen(EGamestate::Game);
    EXPECT_EQ(ScreenJournal(), (std::vector<std::string>{"play close", "play open"}));
    EXPECT_FALSE(Shown("Both"));
    EXPECT_FALSE(Shown("HideOnly"));
    EXPECT_TRUE(Shown("ShowOnly"));
    EXPECT_TRUE(Shown("Play view"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UiScreenLists,
                         ::testing::Values(ListSwitchCase{false, false}, ListSwitchCase{true, true},
                                           ListSwitchCase{true, false}),
                         testing_support::NameBy([](const ListSwitchCase& c) {
                             return std::string(c.hideSwitch ? "HideSwitches" : "HideKeeps") +
                                    (c.showSwitch ? "ShowSwitches" : "ShowKeeps");
                         }));

TEST_F(UiScreens, OpenScreenClosesEveryScreenInRegistrationOrderBeforeOpeningItsOwn) {
    Load({Screen("A", "Loading", R"(,"label":"a")", "ScreenProbe"),
          Screen("B", "Game", R"(,"label":"b")", "OtherScreenProbe")});
    UIManager::OpenScreenAdditionaly(EGamestate::Loading);
    ScreenJournal().clear();
    UIManager::OpenScreen(EGamestate::Game);
    // "b" is closed although it was never opened: the close pass covers all registered screens,
    // the requested one included.
    EXPECT_EQ(ScreenJournal(), (std::vector<std::string>{"a close", "b close", "b open"}));
    EXPECT_FALSE(Shown("A view"));
    EXPECT_TRUE(Shown("B view"));
}

struct BackgroundCase {
    bool useBackground;
};

class UiBackground : public UiScreens, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(UiBackground, VisibilityFollowsTheScreenAndTintIsReplacedEitherWay) {
    WriteAsset("sprites/sky.json", R"({"class":"Sprite"})");
    std::string fields = std::string(R"(,"useBackground":)") + (GetParam().useBackground ? "true" : "false") +
                         R"(,"backgroundColor":[0.25,0.5,0.75,1],"backgroundSprite":"sprites/sky.json")";
    Load({Screen("Play", "Game", fields)});
    // Starts the background in the opposite state to the expected one, so the check passes only if
    // OpenScreen changes it.
    Obj("Background")->SetActive(!GetParam().useBackground);
    UIManager::OpenScreen(EGamestate::Game);
    EXPECT_EQ(Obj("Background")->activeSelf(), GetParam().useBackground);
    // Tint and sprite are replaced even when the screen hides the background.
    EXPECT_EQ(Background()->color, (Color{0.25f, 0.5f, 0.75f, 1}));
    // Comparing pointers relies on Assets::Load returning the same object for the same path.
    EXPECT_EQ(Background()->sprite.get(), Assets::Load<Sprite>("sprites/sky.json"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UiBackground, ::testing::Values(BackgroundCase{true}, BackgroundCase{false}),
                         testing_support::NameBy([](const BackgroundCase& c) {
                             return c.useBackground ? "WithBackground" : "WithoutBackground";
                         }));

TEST_F(UiScreens, OpenScreenOfAStateWithoutScreenClosesAllAndLeavesTheBackground) {
    WriteAsset("sprites/keep.json", R"({"class":"Sprite"})");
    Load({Screen("Play", "Game"), Screen("Menu", "TapToStart")});
    // A distinctive tint and sprite, so that any write to the background would be noticed.
    Background()->color = Color{1, 0, 0, 0.5f};
    Background()->sprite = Assets::Load<Sprite>("sprites/keep.json");
    // Unlike CloseScreen and OpenScreenAdditionaly, this call does not throw when the state has no
    // screen.
    UIManager::OpenScreen(EGamestate::Finish);
    EXPECT_FALSE(Shown("Play view"));
    EXPECT_FALSE(Shown("Menu view"));
    EXPECT_TRUE(Shown("Background"));
    EXPECT_EQ(Background()->color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(Background()->sprite.get(), Assets::Load<Sprite>("sprites/keep.json"));
}

TEST_F(UiScreens, AdditionalScreensLeaveTheOthersAndTheBackgroundAlone) {
    // The two screens ask for different tints. The background must stay blue after "Menu" is
    // added; red would mean that the additional open had applied its own settings.
    Load({Screen("Play", "Game", R"(,"useBackground":true,"backgroundColor":[0,0,1,1])"),
          Screen("Menu", "TapToStart", R"(,"backgroundColor":[1,0,0,1])")});
    UIManager::OpenScreen(EGamestate::Game);
    UIManager::OpenScreenAdditionaly(EGamestate::TapToStart);
    EXPECT_TRUE(Shown("Play view"));
    EXPECT_TRUE(Shown("Menu view"));
    EXPECT_TRUE(Shown("Background"));
    EXPECT_EQ(Background()->color, (Color{0, 0, 1, 1}));
    // Closes just the screen of that state; "Menu", opened on top, stays visible.
    UIManager::CloseScreen(EGamestate::Game);
    EXPECT_FALSE(Shown("Play view"));
    EXPECT_TRUE(Shown("Menu view"));
}

TEST_F(UiScreens, ChangeBackgroundWithASpriteOnlyTintsOpaqueWhite) {
    WriteAsset("sprites/a.json", R"({"class":"Sprite"})");
    WriteAsset("sprites/b.json", R"({"class":"Sprite"})");
    auto* a = Assets::Load<Sprite>("sprites/a.json");
    auto* b = Assets::Load<Sprite>("sprites/b.json");
    // No screens are needed: ChangeBackground works on the image that the manager registered.
    Load({});
    UIManager::ChangeBackground(a, Color{0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(Background()->sprite.get(), a);
    EXPECT_EQ(Background()->color, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
    // The tint set just before is half transparent grey, so the white expected below shows that
    // leaving out the colour resets it instead of keeping the old one.
    UIManager::ChangeBackground(b);
    EXPECT_EQ(Background()->sprite.get(), b);
    EXPECT_EQ(Background()->color, (Color{1, 1, 1, 1}));
    // Null is accepted and clears the sprite.
    UIManager::ChangeBackground(nullptr);
    EXPECT_FALSE(Background()->sprite);
}

// --- lookups without a screen ---------------------------------------------

struct MissingScreenCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // makes one call that must throw.
    void (*lookup)();
    const char* message;
};

class UiMissingScreen : public UiScreens, public ::testing::WithParamInterface<MissingScreenCase> {};

TEST_P(UiMissingScreen, ThrowsAKeyError) {
    Load({Screen("Play", "Game")});
    // Caught by hand because the message is checked as well as the type. If the lookup returns
    // normally, FAIL ends the test with an error.
    try {
        GetParam().lookup();
        FAIL() << "no error";
    } catch (const KeyNotFoundException& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
    // The failed lookup must come before any change, so the registered screen is still visible.
    EXPECT_TRUE(Shown("Play view"));
}

// Only a plain Game screen is loaded, so the other three states have no screen. "PlainClass" fails
// for a different reason from "ByClass": the screen exists, but plain UIScreens are not registered
// by class.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiMissingScreen,
    ::testing::Values(
        MissingScreenCase{"Additional", [] { UIManager::OpenScreenAdditionaly(EGamestate::Finish); },
                          "no screen is registered for state Finish"},
        MissingScreenCase{"Close", [] { UIManager::CloseScreen(EGamestate::Loading); },
                          "no screen is registered for state Loading"},
        MissingScreenCase{"ByState", [] { UIManager::GetUIScreen(EGamestate::TapToStart); },
                          "no screen is registered for state TapToStart"},
        MissingScreenCase{"ByClass", [] { UIManager::GetUIScreen<ScreenProbe>(); }, "no screen of class"},
        MissingScreenCase{"PlainClass", [] { UIManager::GetUIScreen<UIScreen>(); }, "no screen of class"}),
    [](const auto& p) { return std::string(p.param.name); });

// --- authoring preview ----------------------------------------------------

TEST_F(UiScreens, PreviewShowsOneScreenAndTouchesNeitherRegistryNorBackground) {
    Load({Screen("Play", "Game", R"(,"useBackground":true)"), Screen("Menu", "TapToStart")});
    auto* manager = Obj("Manager")->GetComponent<UIManager>();
    manager->previewScreen = EGamestate::TapToStart;
    Background()->color = Color{0, 1, 0, 1};
    Obj("Background")->SetActive(false);
    // Emptied on purpose: the preview has to find its screens without the registries, and the
    // check below shows that it does not fill them either.
    Brastel::ResetRegistries();
    manager->ShowPreview();
    EXPECT_TRUE(Shown("Menu view"));
    EXPECT_FALSE(Shown("Play view"));
    EXPECT_TRUE(UIManager::registry().stateScreens.empty());
    // The background was switched off and tinted green beforehand, so both checks would catch a
    // preview that applied background settings.
    EXPECT_FALSE(Shown("Background"));
    EXPECT_EQ(Background()->color, (Color{0, 1, 0, 1}));
    // Hides the previewed screen again; it does not restore the visibility that "Menu view" had
    // when the scene was loaded.
    manager->HidePreview();
    EXPECT_FALSE(Shown("Menu view"));
}

}  // namespace
