#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"

using namespace engine;

namespace {

// A scene component with a method a button calls by name.
class UiClickCounter : public Component {
    ENGINE_OBJECT(UiClickCounter, Component)
public:
    int hits = 0;
    // A copy of hits as of the last Update. It equals hits after a frame with a click only if the
    // click was delivered before Update; delivered later, it would lag by one.
    int hitsSeenByUpdate = 0;
    void Hit() { ++hits; }
    // Registered like Hit but with a parameter, so it can be found by name and still can't be
    // called by a button.
    void Add(int n) { hits += n; }
    void Update() override { hitsSeenByUpdate = hits; }
};
// The strings given here are what the scene's "method" value is matched against, so renaming one
// breaks the binding in the JSON and not the build.
ENGINE_REGISTER(UiClickCounter) {
    t.Method("Hit", &UiClickCounter::Hit);
    t.Method("Add", &UiClickCounter::Add);
}

// The middle of the 1080 x 1920 screen set in SetUp. The 400 x 200 button covers x 340 to 740 and
// y 860 to 1060 around it, which leaves kCorner well outside.
constexpr Vec2 kCentre{540, 960};
constexpr Vec2 kCorner{20, 20};

class UiButton : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetSize(1080, 1920);
        UIModule::Install(eng());
    }
    // A 400 x 200 button in the middle of the screen, its label on top, bound
    // to `method` of the counter on "Systems".
    void LoadScene(const std::string& method = "Hit") {
        // The raw string is cut in two so that the method name lands between the quotes. It goes
        // in unescaped, so it must hold no quote or backslash. The label has no RectTransform and
        // so fills the button; as a raycast target in front of it, it takes the hit first.
        WriteAsset("scenes/finish.json", R"({"objects": [
            {"name": "Systems", "components": [{"class": "UiClickCounter"}]},
            {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
              {"name": "Restart", "components": [
                 {"class": "RectTransform", "sizeDelta": [400, 200]},
                 {"class": "Image"},
                 {"class": "Button", "onClick": [
                   {"target": {"object": "Systems"}, "component": "UiClickCounter", "method": ")" +
                                                     method + R"("}]}],
               "children": [{"name": "Label", "components": [{"class": "Text", "text": "RESTART",
                                                               "raycastTarget": true}]}]}]}]})");
        SceneLoader::LoadScene(world(), "scenes/finish.json");
        // Looked up again after each load, because the pointers of an unloaded scene are no longer
        // valid.
        counter = world().Find("Systems")->GetComponent<UiClickCounter>();
        button = world().Find("Restart")->GetComponent<ui::Button>();
    }
    void Press(Vec2 p) {
        // Input holds the event until the frame is stepped; without Frames the button would not
        // have seen the press yet.
        Input::PointerDown(p);
        Frames(1);
    }
    void Release(Vec2 p) {
        // The move comes first so that the pointer is already at p when it is let go. Both events
        // are handled in the same frame.
        Input::PointerMove(p);
        Input::PointerUp(p);
        Frames(1);
    }
    ui::Image* image() const { return button->gameObject()->GetComponent<ui::Image>(); }

    UiClickCounter* counter = nullptr;
    ui::Button* button = nullptr;

private:
};

TEST_F(UiButton, ClickBoundInSceneDataCallsTheMethodByNameBeforeUpdate) {
    LoadScene();
    // The point is (640, 1010), inside the button but off its centre. The release comes at another
    // point of the same button and still makes a click.
    Press(kCentre + Vec2{100, 50});  // on the label: the hit goes up to the button
    EXPECT_EQ(counter->hits, 0);
    Release(kCentre);
    EXPECT_EQ(counter->hits, 1);
    EXPECT_EQ(counter->hitsSeenByUpdate, 1);  // the click came first in the frame

    // A press and release inside one frame is a click too.
    Input::PointerDown(kCentre);
    Input::PointerUp(kCentre);
    Frames(1);
    EXPECT_EQ(counter->hits, 2);
}

TEST_F(UiButton, NoClickWhenPressAndReleaseAreNotBothOverTheButton) {
    LoadScene();
    struct Case {
        const char* name;
        Vec2 down, up;
    } cases[] = {
        {"released elsewhere", kCentre, kCorner},
        {"pressed elsewhere", kCorner, kCentre},
    };
    // The counter is not reset between cases, so a click that slips through in one also fails the
    // checks after it.
    for (const Case& c : cases) {
        Press(c.down);
        Release(c.up);
        EXPECT_EQ(counter->hits, 0) << c.name;
    }
    button->interactable = false;
    Press(kCentre);
    Release(kCentre);
    EXPECT_EQ(counter->hits, 0) << "not interactable";
    // Switched back on so that being inactive is the one thing left to stop the next click.
    button->interactable = true;
    button->gameObject()->SetActive(false);
    Press(kCentre);
    Release(kCentre);
    EXPECT_EQ(counter->hits, 0) << "inactive";
}

// A button drawn smaller than a fingertip still takes the touches of the
// least target around its middle, in layout points (pixels times dpiScale).
TEST_F(UiButton, ASmallButtonTakesTouchesOverTheLeastTargetInLayoutPoints) {
    LoadScene();
    button->gameObject()->GetComponent<ui::RectTransform>()->sizeDelta = {20, 10};
    struct Case {
        float dpi;
        Vec2 offset;  // from the middle, pixels
        bool clicks;
    } cases[] = {
        {1, {0, 0}, true},  {1, {21, 0}, true},  {1, {0, -21}, true},
        {1, {23, 0}, false}, {3, {60, 60}, true}, {3, {67, 0}, false},
    };
    for (const Case& c : cases) {
        Screen::SetDpiScale(c.dpi);
        const int before = counter->hits;
        Press(kCentre + c.offset);
        Release(kCentre + c.offset);
        EXPECT_EQ(counter->hits - before, c.clicks ? 1 : 0) << "dpi " << c.dpi << " at " << c.offset.x << ", " << c.offset.y;
    }
    // A button drawn larger keeps its own rectangle; one at the screen's
    // edge (here the safe area's) takes its touches inside it.
    Screen::SetDpiScale(1);
    EXPECT_EQ(ui::Button::TouchRect({10, 20, 300, 200}), (Rect{10, 20, 300, 200}));
    EXPECT_EQ(ui::Button::TouchRect({0, 1900, 20, 20}), (Rect{0, 1876, 44, 44}));
    eng().screen().SetSafeInsets({30, 0, 0, 0});
    EXPECT_EQ(ui::Button::TouchRect({30, 500, 20, 20}), (Rect{30, 488, 44, 44}));
}

// Held, the button is tinted and shrunk about its pivot; dragged off, released
// or not interactable it looks normal, at the scale the scene gave it.
TEST_F(UiButton, LooksPressedOnlyWhileHeld) {
    LoadScene();
    // Not white, so that the product with the pressed colour can be told from the pressed colour
    // alone.
    image()->color = {1, 0.5f, 0.5f, 1};
    Transform* t = button->transform();
    // A resting scale other than 1 catches a button that sets pressedScale outright or goes back
    // to 1 on release. At 2 the button covers 800 x 400 pixels, from (140, 760), and kCorner is
    // still outside it.
    const Vec3 rest{2, 2, 1};
    t->SetLocalScale(rest);
    auto* rect = button->gameObject()->GetComponent<ui::RectTransform>();
    const Rect restRect = rect->ScreenRect();
    auto looksPressed = [&](bool pressed) {
        EXPECT_EQ(image()->tint(), pressed ? button->pressedColor : button->normalColor);
        EXPECT_EQ(t->localScale(), pressed ? rest * button->pressedScale : rest);
    };

    Press(kCentre);
    looksPressed(true);
    EXPECT_EQ(image()->drawColor(), (image()->color * button->pressedColor));
    EXPECT_EQ(image()->color, (Color{1, 0.5f, 0.5f, 1}));  // a tween of the colour is not fought
    // The rectangle shrinks while its centre stays put, since the default pivot is the middle.
    Rect held = rect->ScreenRect();
    EXPECT_NEAR(held.width, restRect.width * button->pressedScale, 0.01f);
    EXPECT_NEAR(held.center().x, restRect.center().x, 0.01f);
    EXPECT_NEAR(held.center().y, restRect.center().y, 0.01f);
    Input::PointerMove(kCorner);  // dragged off: back to normal until it returns
    Frames(1);
    looksPressed(false);
    Input::PointerMove(kCentre);
    Frames(1);
    looksPressed(true);
    Release(kCentre);
    looksPressed(false);
    // Compared exactly: the scale has to come back as it was, with no rounding left over from the
    // press.
    EXPECT_EQ(rect->ScreenRect(), restRect);

    // Changed on a live button with no reload; the frame stepped inside Press is enough for the
    // disabled colour to show.
    button->interactable = false;
    Press(kCentre);
    EXPECT_EQ(image()->tint(), button->disabledColor);
    EXPECT_EQ(t->localScale(), rest) << "a button that can't be clicked must not look pressed";
    Release(kCentre);
}

TEST_F(UiButton, CodeListenersRunAfterThePersistentCalls) {
    LoadScene();
    std::vector<int> seen;
    // Records the count at the moment the listener runs: 1 if the scene's call was made before it,
    // 0 if the listener came first. The lambda refers to a local, so the button must not be
    // clicked once the test has ended.
    button->clicked.Add(Delegate<>::Lambda([&] { seen.push_back(counter->hits); }));
    Press(kCentre);
    Release(kCentre);
    EXPECT_EQ(seen, std::vector<int>{1});
}

TEST_F(UiButton, CallThatCannotBeMadeIsReportedAtStartAndAtTheClick) {
    struct Case {
        const char* method;
        const char* error;
    } cases[] = {
        {"Nope", "Button on 'Restart': onClick/0: UiClickCounter has no registered method 'Nope'"},
        {"Add", "Button on 'Restart': onClick/0: UiClickCounter.Add takes arguments; a button passes none"},
    };
    for (const Case& c : cases) {
        // Made before LoadScene because the first report is logged during the load, with no frame
        // stepped.
        LogCapture log;
        LoadScene(c.method);
        EXPECT_TRUE(log.Contains(c.error, LogLevel::Error)) << c.method;
        // Emptied so that the second check can't be met by the message from the load.
        log.Clear();
        Press(kCentre);
        Release(kCentre);
        EXPECT_TRUE(log.Contains(c.error, LogLevel::Error)) << c.method;
        EXPECT_EQ(counter->hits, 0);
        // The next case loads objects with the same names. Until it does, counter and button point
        // into a scene that is gone and must not be used.
        world().UnloadScene();
        Frames(1);
    }
}

TEST_F(UiButton, DestroyedTargetIsReportedNotFollowed) {
    LoadScene();
    world().Destroy(counter->gameObject());
    // Starts after the target is destroyed, so what it holds comes from the click. The counter
    // pointer is not read again from here on.
    LogCapture log;
    Press(kCentre);
    Release(kCentre);
    EXPECT_TRUE(log.Contains("onClick/0: the target object is not set or is gone", LogLevel::Error));
}

}  // namespace
