/*
 * Checks where UI boxes land on the screen and which of them a pointer hits. The tests build
 * canvases and child boxes in code, or load them from scene JSON, on a screen that starts at 1080
 * x 1920 with y growing upwards. Expected rectangles are in pixels, while the sizes and positions
 * given to a RectTransform are in canvas units, which the canvas's scale factor turns into pixels.
 * Rectangles, scale factors and hits are read straight after a change, without running a frame, so
 * they have to be current whenever they are asked for.
 */
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/core/scene_loader.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui.h"
#include "support/engine_fixture.h"

using namespace engine;
using engine::ui::Canvas;
using engine::ui::RectTransform;

namespace {

// UiCanvas and UiLayout are aliases of this class, so their tests share the setup but report under
// their own suite names. UiRaycast derives from it to add a scene.
class UiScreenTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The layout and hit tests leave the canvas's reference resolution at its default and
        // count on scale 1 at this size, so their expected pixels equal canvas units.
        Screen::SetSize(1080, 1920);
    }
    GameObject* MakeCanvas(const std::string& name, int sortOrder = 0) {
        GameObject* g = world().CreateObject(name);
        g->AddComponent<Canvas>()->sortOrder = sortOrder;
        return g;
    }
    // A UI object with a RectTransform and an image, centred by default.
    ui::Image* MakeImage(const std::string& name, GameObject* parent, Vec2 size, Vec2 position = {0, 0}) {
        // The parent's transform is passed at creation, so siblings stack in the order of the
        // calls; the hit tests depend on that.
        GameObject* g = world().CreateObject(name, parent->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->sizeDelta = size;
        rt->anchoredPosition = position;
        return g->AddComponent<ui::Image>();
    }

private:
};

::testing::AssertionResult SameRect(const Rect& got, const Rect& want) {
    // The tolerance is absolute, a thousandth of a pixel, to absorb float rounding from scaling. A
    // NaN compares false here and so counts as a mismatch.
    auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    if (near(got.x, want.x) && near(got.y, want.y) && near(got.width, want.width) && near(got.height, want.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.width << ", "
                                         << got.height << "), want (" << want.x << ", " << want.y << ", "
                                         << want.width << ", " << want.height << ")";
}

struct ScaleCase {
    int width, height;
    Vec2 reference;
    float match;
    float scale;
};

using UiCanvas = UiScreenTest;

// The two ratios are blended by their logarithms. On the square screen they are 1080/1080 = 1 and
// 1080/1920 = 0.5625; halfway gives sqrt(1 * 0.5625) = 0.75, where a plain average would give
// 0.78125.
TEST_F(UiCanvas, ScaleFactorBlendsWidthAndHeightRatios) {
    const ScaleCase cases[] = {
        {1080, 1920, {1080, 1920}, 0, 1},
        {540, 960, {1080, 1920}, 0, 0.5f},      // same shape: the match doesn't matter
        {540, 960, {1080, 1920}, 1, 0.5f},
        {1080, 1080, {1080, 1920}, 0, 1},       // square screen, following the width
        {1080, 1080, {1080, 1920}, 1, 0.5625f},  // ... or the height
        {1080, 1080, {1080, 1920}, 0.5f, 0.75f},  // half way in log space
        {1080, 1080, {1080, 1920}, 3, 0.5625f},   // clamped to 1
        {1080, 1920, {0, 1920}, 0, 1},            // a reference without an area leaves pixels alone
    };
    // One canvas serves all the cases, so a factor left over from the previous case would show up
    // as a failure.
    Canvas* c = MakeCanvas("C")->GetComponent<Canvas>();
    for (const ScaleCase& k : cases) {
        Screen::SetSize(k.width, k.height);
        c->referenceResolution = k.reference;
        c->matchWidthOrHeight = k.match;
        EXPECT_NEAR(c->scaleFactor(), k.scale, 1e-5f) << k.width << "x" << k.height << " match " << k.match;
    }
}

// The HUD keeps to the safe area: the notch's and the home indicator's
// insets move the canvas's rectangle in and scale it to what is left.
TEST_F(UiCanvas, FillsTheSafeAreaOfTheScreen) {
    struct Case {
        const char* what;
        ScreenInsets insets;
        Rect area;
        float scale;
    };
    // Insets are listed left, top, right, bottom, and y counts from the bottom. With 141 at the
    // top and 102 at the bottom the area starts at y 102 and is 1920 - 141 - 102 = 1677 high. In
    // the last case 900 + 900 exceeds 1080, so both sides shrink alike to 539 and 2 pixels of
    // width remain.
    const Case cases[] = {
        {"none", {}, {0, 0, 1080, 1920}, 1},
        {"a notch and a home indicator", {0, 141, 0, 102}, {0, 102, 1080, 1677}, 1},
        {"landscape side insets", {141, 0, 141, 63}, {141, 63, 798, 1857}, 798 / 1080.0f},
        {"negative insets count as none", {-5, -5, 0, 0}, {0, 0, 1080, 1920}, 1},
        {"insets wider than the screen give way in proportion", {900, 0, 900, 0}, {539, 0, 2, 1920}, 2 / 1080.0f},
    };
    GameObject* canvas = MakeCanvas("C");
    Canvas* c = canvas->GetComponent<Canvas>();
    auto* rt = world().CreateObject("TopLeft", canvas->transform())->AddComponent<RectTransform>();
    // Anchor and pivot both sit in the top left corner with no offset, so that corner of the box
    // must meet the area's corner at any scale. The box's size does change with the scale, which
    // is why only x and yMax are compared.
    rt->SetAnchors({0, 1}, {0, 1});
    rt->pivot = {0, 1};
    rt->sizeDelta = {100, 100};
    for (const Case& k : cases) {
        eng().screen().SetSafeInsets(k.insets);
        EXPECT_TRUE(SameRect(c->screenRect(), k.area)) << k.what;
        EXPECT_NEAR(c->scaleFactor(), k.scale, 1e-5f) << k.what;
        const Rect r = rt->ScreenRect();
        EXPECT_NEAR(r.x, k.area.x, 1e-3f) << k.what;
        EXPECT_NEAR(r.yMax(), k.area.yMax(), 1e-3f) << k.what;
    }
}

// Position is the offset of the pivot from the anchor, and size is added to the span between the
// anchors. TopRightCorner at scale 1 has its pivot at (1080 - 20, 1920 - 40) = (1060, 1880);
// taking off 300 x 120 puts its lower left at (760, 1760). BottomBarStretchedAcross spans 1080, so
// a size of -100 leaves 980.
struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Rect at1080x1920;  // scale 1
    Rect at540x1200;   // scale 0.5, a canvas of 1080 x 2400 reference pixels
};

using UiLayout = UiScreenTest;

TEST_F(UiLayout, AnchorsPivotAndOffsetsAtTwoScreenSizes) {
    const LayoutCase cases[] = {
        {"Centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100},
         {440, 910, 200, 100}, {220, 575, 100, 50}},
        {"TopRightCorner", {1, 1}, {1, 1}, {1, 1}, {-20, -40}, {300, 120},
         {760, 1760, 300, 120}, {380, 1120, 150, 60}},
        {"BottomBarStretchedAcross", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-100, 150},
         {50, 30, 980, 150}, {25, 15, 490, 75}},
        {"FullScreenWithMargins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40},
         {20, 20, 1040, 1880}, {10, 10, 520, 1180}},
    };
    GameObject* canvas = MakeCanvas("Canvas");
    std::vector<RectTransform*> rts;
    for (const LayoutCase& c : cases) {
        GameObject* g = world().CreateObject(c.name, canvas->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
        // Kept in step with the cases, as the checks below pair them by index. The corner box is
        // also fetched by its index, 1, so reordering the cases would move Edge to another parent.
        rts.push_back(rt);
    }
    // A child stretched down the left edge of the corner box, and one without
    // a RectTransform, which fills its parent.
    GameObject* corner = rts[1]->gameObject();
    GameObject* edge = world().CreateObject("Edge", corner->transform());
    auto* ert = edge->AddComponent<RectTransform>();
    // The anchors span the corner box's height of 120, and -20 leaves 100. Its left side at 760
    // plus 10 gives x 770; the pivot at mid height, y 1820, gives a bottom of 1770.
    ert->SetAnchors({0, 0}, {0, 1});
    ert->pivot = {0, 0.5f};
    ert->anchoredPosition = {10, 0};
    ert->sizeDelta = {50, -20};
    GameObject* filler = world().CreateObject("Filler", edge->transform());
    auto* frt = world().CreateObject("InFiller", filler->transform())->AddComponent<RectTransform>();
    // Stretched over its parent with nothing added, this box reports the rectangle Filler passes
    // on, which must be Edge's own.
    frt->SetAnchors({0, 0}, {1, 1});
    frt->sizeDelta = {0, 0};

    Screen::SetSize(1080, 1920);
    for (size_t i = 0; i < rts.size(); ++i) EXPECT_TRUE(SameRect(rts[i]->ScreenRect(), cases[i].at1080x1920)) << cases[i].name;
    EXPECT_TRUE(SameRect(ert->ScreenRect(), {770, 1770, 50, 100}));
    EXPECT_TRUE(SameRect(frt->ScreenRect(), {770, 1770, 50, 100}));
    // The width halves and the height does not, so the scale becomes 0.5 and the canvas grows to
    // 2400 units high. The top corner's pivot is then at y 2360 units, or 1180 pixels.
    Screen::SetSize(540, 1200);
    for (size_t i = 0; i < rts.size(); ++i) EXPECT_TRUE(SameRect(rts[i]->ScreenRect(), cases[i].at540x1200)) << cases[i].name;
    EXPECT_TRUE(SameRect(ert->ScreenRect(), {385, 1125, 25, 50}));
    // size() stays in canvas units: still 50 x 100 although the box now covers 25 x 50 pixels.
    EXPECT_EQ(ert->size(), (Vec2{50, 100}));
}

TEST_F(UiLayout, LocalScaleWorksAboutThePivotOnTheSubtree) {
    GameObject* canvas = MakeCanvas("Canvas");
    ui::Image* panel = MakeImage("Panel", canvas, {200, 100});
    // Only the panel is scaled. It grows from 200 x 100 to 400 x 200 around its centre (540, 960),
    // which puts its lower left at (340, 860).
    panel->transform()->SetLocalScale({2, 2, 1});
    ui::Image* inner = MakeImage("Inner", panel->gameObject(), {50, 50}, {50, 0});
    EXPECT_TRUE(SameRect(panel->gameObject()->GetComponent<RectTransform>()->ScreenRect(), {340, 860, 400, 200}));
    // 50 units right of the panel's centre, doubled: 100 pixels right, 100 wide.
    EXPECT_TRUE(SameRect(inner->gameObject()->GetComponent<RectTransform>()->ScreenRect(), {590, 910, 100, 100}));
    EXPECT_EQ(RectTransform().ScreenRect(), Rect{});  // outside any canvas
}

TEST_F(UiLayout, LoadsFromSceneData) {
    WriteAsset("scenes/hud.json", R"({"objects": [{"name": "Canvas",
        "components": [{"class": "Canvas", "referenceResolution": [540, 960], "matchWidthOrHeight": 1}],
        "children": [{"name": "ProgressBar", "components": [
            {"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
             "anchoredPosition": [0, -10], "sizeDelta": [-20, 30]},
            {"class": "Image", "color": "#ff8800", "fillMethod": "Horizontal", "fillAmount": 0.25}]}]}]})");
    SceneLoader::LoadScene(world(), "scenes/hud.json");
    auto* rt = world().Find("ProgressBar")->GetComponent<RectTransform>();
    // Matching the height gives 1920/960 = 2 on a canvas of 540 x 960 units. The bar is 540 - 20 =
    // 520 wide from x 10, and its top is at 950, so its bottom is at 920; doubled, that is (20,
    // 1840) and 1040 x 60.
    EXPECT_TRUE(SameRect(rt->ScreenRect(), {20, 1840, 1040, 60}));  // scale 2
    auto* img = rt->gameObject()->GetComponent<ui::Image>();
    EXPECT_EQ(img->fillMethod, ui::FillMethod::Horizontal);
    EXPECT_EQ(img->fillAmount, 0.25f);
}

// ---------------------------------------------------------------------------
// Hit testing

class UiRaycast : public UiScreenTest {
protected:
    // Positions are offsets from the screen's centre (540, 960), so Popup is centred on (940,
    // 1760), where of Main's images only Back lies beneath it.
    void SetUp() override {
        UiScreenTest::SetUp();
        // Made first but sorted above the main canvas.
        GameObject* popupCanvas = MakeCanvas("PopupCanvas", 1);
        popup = MakeImage("Popup", popupCanvas, {100, 100}, {400, 800});
        GameObject* main = MakeCanvas("Main");
        back = MakeImage("Back", main, {1080, 1920});
        panel = MakeImage("Panel", main, {400, 400});
        icon = MakeImage("Icon", panel->gameObject(), {100, 100});
        // This image and the next two cover the screen's centre and come after Panel, so each
        // would win there if its own reason for being skipped, not a target, inactive or disabled,
        // were ignored.
        MakeImage("Overlay", main, {200, 200})->raycastTarget = false;
        MakeImage("Hidden", main, {300, 300})->gameObject()->SetActive(false);
        MakeImage("Disabled", main, {350, 350})->enabled = false;
        MakeImage("SiblingA", main, {100, 100}, {300, 0});
        MakeImage("SiblingB", main, {100, 100}, {350, 0});  // overlaps A's right half
    }
    ui::Image *popup, *back, *panel, *icon;
};

TEST_F(UiRaycast, PicksTheTopmostHitSkippingInactiveAndNonTargets) {
    EXPECT_EQ(UI::Raycast({540, 960}), icon->gameObject());  // child over parent; overlay and hidden skipped
    // The list runs from topmost to bottommost, the reverse of the drawing order.
    std::vector<ui::Graphic*> all = UI::RaycastAll({540, 960});
    EXPECT_EQ(all, (std::vector<ui::Graphic*>{icon, panel, back}));
    EXPECT_EQ(UI::Raycast({10, 10}), back->gameObject());
    EXPECT_EQ(UI::Raycast({940, 1760}), popup->gameObject());  // higher sort order wins
    // Back fills the screen exactly, so a point left of x 0 hits nothing.
    EXPECT_EQ(UI::Raycast({-5, 10}), nullptr);
    // The later sibling is drawn over the earlier one.
    EXPECT_EQ(UI::Raycast({860, 960}), world().Find("SiblingB"));
    // SiblingA covers x 790 to 890 and SiblingB 840 to 940, so 820 is on A alone while 860 above
    // is on both.
    EXPECT_EQ(UI::Raycast({820, 960}), world().Find("SiblingA"));

    icon->gameObject()->SetActive(false);
    EXPECT_EQ(UI::Raycast({540, 960}), panel->gameObject());
    // Switching off the canvas object takes its whole tree out of hit testing, and Popup is
    // nowhere near this point.
    world().Find("Main")->SetActive(false);
    EXPECT_EQ(UI::Raycast({540, 960}), nullptr);
}

TEST_F(UiRaycast, PointerOverUIFollowsThePrimaryPointer) {
    Input::PointerMove({540, 960});
    EXPECT_TRUE(UI::IsPointerOverUI());
    // Back is the only image under (100, 100), so with it inactive the pointer is over no UI.
    back->gameObject()->SetActive(false);
    Input::PointerMove({100, 100});
    EXPECT_FALSE(UI::IsPointerOverUI());
}

}  // namespace
