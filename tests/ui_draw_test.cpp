/*
 * Checks the draw list that the UI produces, before anything is put on a screen. Tests build
 * elements under a canvas at half the reference size, call UI::Draw through the fixture's Draw,
 * and compare quads and texts in screen pixels. Images end up in list.quads, texts in list.texts,
 * and list.ui keeps the drawing order across both. Where fonts or glyph layout matter a
 * RenderDevice is passed in, and one test steps a real frame to see the same list arrive through
 * the render module.
 */
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/render/draw_list.h"
#include "engine/render/render_device.h"
#include "engine/render/render_module.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_resources.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"

using namespace engine;

namespace {

class UiDraw : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Sizes in these tests are given in reference units and come out halved: an 800 x 40
        // element covers 400 x 20 pixels.
        Screen::SetSize(540, 960);  // half the reference size
        canvas = world().CreateObject("Canvas");
        canvas->AddComponent<ui::Canvas>();
    }
    // Puts the element under the given parent, or under the canvas if there is none. Anchors,
    // pivot and position keep their defaults, which centre it in its parent.
    GameObject* Element(const std::string& name, Vec2 size, GameObject* parent = nullptr) {
        GameObject* g = world().CreateObject(name, (parent ? parent : canvas)->transform());
        g->AddComponent<ui::RectTransform>()->sizeDelta = size;
        return g;
    }
    DrawList Draw(RenderDevice* device = nullptr) {
        DrawList list;
        // A new cache for each call, so nothing found or reported in one Draw carries over to the
        // next. It is gone when the list is returned, and the list is still read and submitted
        // afterwards.
        ui::UiResources res(device);
        UI::Draw(list, res);
        return list;
    }

    GameObject* canvas = nullptr;

private:
};

TEST_F(UiDraw, ImagesReachThe2DPassInHierarchyOrderWithFillAndColour) {
    auto* bar = Element("ProgressBar", {800, 40})->AddComponent<ui::Image>();
    bar->color = {1, 0.5f, 0, 1};
    bar->fillMethod = ui::FillMethod::Horizontal;
    bar->fillAmount = 0.35f;
    auto* lives = Element("LivesCounter", {100, 100}, bar->gameObject())->AddComponent<ui::Image>();
    lives->fillMethod = ui::FillMethod::Radial360;
    lives->fillOrigin = 2;
    lives->fillClockwise = false;
    lives->fillAmount = 1.5f;
    // An inactive object adds no quad, which is why four images give three.
    Element("Hidden", {10, 10})->AddComponent<ui::Image>()->gameObject()->SetActive(false);
    auto* blood = Element("BloodScreen", {1080, 1920})->AddComponent<ui::Image>();
    // Fully transparent, yet still expected in the list: alpha 0 does not drop a quad.
    blood->color = {1, 1, 1, 0};
    blood->SetTint({0.5f, 0.5f, 0.5f, 1});

    DrawList list = Draw();
    // ASSERT rather than EXPECT, as the lines below index into the list and would read past the
    // end of a shorter one.
    ASSERT_EQ(list.quads.size(), 3u);
    ASSERT_EQ(list.ui.size(), 3u);
    const UiQuad& q = list.quads[0];
    // Half of 800 x 40 is 400 x 20; centred on (270, 480) it starts at 270 - 200 = 70 and 480 - 10
    // = 470.
    EXPECT_EQ(q.rect, (Rect{70, 470, 400, 20}));
    EXPECT_EQ(q.color, bar->color);
    EXPECT_EQ(q.fill, UiFill::Horizontal);
    EXPECT_EQ(q.fillAmount, 0.35f);
    const UiQuad& l = list.quads[1];  // a child over its parent
    EXPECT_EQ(l.fill, UiFill::Radial360);
    EXPECT_EQ(l.fillOrigin, 2);
    EXPECT_FALSE(l.fillClockwise);
    EXPECT_EQ(l.fillAmount, 1.0f);  // clamped
    EXPECT_EQ(list.quads[2].color, (Color{0.5f, 0.5f, 0.5f, 0}));  // colour times the tint
}

TEST_F(UiDraw, SpriteGivesTextureAndUvAndCanKeepItsShape) {
    Texture2D texture(128, 64, false);
    auto sprite = Sprite::Create(&texture, {64, 0, 64, 32});  // the right half of the bottom half
    auto* icon = Element("Icon", {400, 400})->AddComponent<ui::Image>();
    // With the pivot at the top edge and the anchors in the middle, the element hangs down from
    // the screen's centre: its top is at y 480 and its bottom at 280.
    icon->gameObject()->GetComponent<ui::RectTransform>()->pivot = {0.5f, 1};
    // The image is given a bare pointer, so the sprite and its texture have to stay alive through
    // both draws.
    icon->sprite = sprite.get();

    DrawList list = Draw();
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_TRUE(list.quads[0].texture);
    // The sprite's pixels divided by the texture's size: 64/128, 0/64, 64/128 and 32/64.
    EXPECT_EQ(list.quads[0].uv, (Rect{0.5f, 0, 0.5f, 0.5f}));
    EXPECT_EQ(list.quads[0].rect, (Rect{170, 280, 200, 200}));  // stretched over the rectangle

    // The sprite is 64 x 32, so 200 pixels of width allow 100 of height. The top stays at 480,
    // which puts the bottom at 380 and not at the 330 that centring would give.
    icon->preserveAspect = true;
    list = Draw();
    // 2:1 inside a square: full width, half the height, hung from the pivot at the top.
    EXPECT_EQ(list.quads[0].rect, (Rect{170, 380, 200, 100}));
}

TEST_F(UiDraw, TextCarriesAlignmentLineBreaksAndItsLook) {
    auto* t = Element("LevelCompleteText", {600, 300})->AddComponent<ui::Text>();
    t->text = "LEVEL 1\nCOMPLETE";
    t->fontSize = 80;
    t->alignment = ui::TextAlignment::LowerRight;
    t->color = {1, 1, 0, 0.5f};
    t->outlineWidth = 4;
    t->shadowOffset = {6, -6};

    DrawList list = Draw();
    // Shadow, the outline (the text grown by its width), then the text itself on top.
    ASSERT_EQ(list.texts.size(), 3u);
    // The list is in drawing order, so the copy on top is the last one.
    const UiText& main = list.texts.back();
    EXPECT_EQ(main.text, "LEVEL 1\nCOMPLETE");
    EXPECT_EQ(main.style.hAlign, HAlign::Right);
    EXPECT_EQ(main.style.vAlign, VAlign::Bottom);
    EXPECT_EQ(main.style.sizePx, 40.0f);  // reference pixels at scale 0.5
    EXPECT_EQ(main.rect, (Rect{120, 405, 300, 150}));
    EXPECT_EQ(main.color, t->color);
    EXPECT_EQ(main.growPx, 0.0f);
    // Room inside the rectangle for the outline (2 pixels) and the shadow (3).
    EXPECT_EQ(main.style.paddingPx, 5.0f);
    const UiText& shadow = list.texts.front();
    // The offset (6, -6) is halved to (3, -3), moving the rectangle from (120, 405) to (123, 402).
    // Y points up, so a negative offset drops the shadow.
    EXPECT_EQ(shadow.rect, (Rect{123, 402, 300, 150}));
    EXPECT_EQ(shadow.color.a, 0.25f);  // the shadow fades with the text
    EXPECT_EQ(shadow.growPx, 2.0f);    // and falls from the outlined shape
    const UiText& outline = list.texts[1];
    EXPECT_EQ(outline.rect, main.rect);
    EXPECT_EQ(outline.growPx, 2.0f);  // 4 reference pixels
    // The outline takes the text's alpha of 0.5 as well.
    EXPECT_EQ(outline.color, (Color{0, 0, 0, 0.5f}));
    for (const UiText& copy : list.texts) EXPECT_EQ(copy.style.paddingPx, 5.0f) << "every copy laid out alike";
}

TEST_F(UiDraw, AlignedLinesLandWhereTheRendererLaysThemOut) {
    RenderDevice device;  // no GPU needed to lay text out
    // Pairs an alignment with the horizontal part that the check below works out by hand.
    struct Case {
        ui::TextAlignment alignment;
        HAlign h;
    } cases[] = {{ui::TextAlignment::UpperLeft, HAlign::Left},
                 {ui::TextAlignment::MiddleCenter, HAlign::Center},
                 {ui::TextAlignment::LowerRight, HAlign::Right}};
    auto* t = Element("Label", {800, 600})->AddComponent<ui::Text>();
    t->text = "Level\n12";
    t->bold = true;
    for (const Case& c : cases) {
        t->alignment = c.alignment;
        DrawList list = Draw(&device);
        ASSERT_EQ(list.texts.size(), 1u);
        const UiText& ut = list.texts[0];
        ASSERT_TRUE(ut.font) << "the bold default font";
        // Given the font, style and rectangle from the draw list, so a mistake in what the UI
        // hands over shows up as a line in the wrong place.
        TextLayout layout = device.LayoutText(ut.font, ut.text, ut.style, ut.rect);
        ASSERT_EQ(layout.lines.size(), 2u);
        for (const TextLine& line : layout.lines) {
            float want = c.h == HAlign::Left ? ut.rect.x
                       : c.h == HAlign::Right ? ut.rect.xMax() - line.width
                                              : ut.rect.center().x - line.width / 2;
            EXPECT_NEAR(line.x, want, 0.5f) << EnumName(c.alignment);
        }
        EXPECT_GT(layout.lines[0].baseline, layout.lines[1].baseline);  // the second line is below
    }
    // The frame counts the two lines' glyphs (spaces aside) when submitted.
    DrawList list = Draw(&device);
    const FrameStats& stats = device.Submit(list);
    // Five letters in "Level" and two digits in "12"; the line break adds none.
    EXPECT_EQ(stats.uiGlyphs, 7);
}

TEST_F(UiDraw, CanvasesReachTheRenderModulesFrameOverTheScene) {
    RenderModule* render = RenderModule::Install(eng());
    UIModule::Install(eng());
    auto* back = Element("Back", {1080, 1920})->AddComponent<ui::Image>();
    Element("Label", {400, 100})->AddComponent<ui::Text>()->text = "Level 3";
    // A canvas sorted below the first one draws first.
    GameObject* hud = world().CreateObject("Hud");
    hud->AddComponent<ui::Canvas>()->sortOrder = -1;
    Element("Bar", {100, 10}, hud)->AddComponent<ui::Image>();
    Frames(1);
    // A reference into the module, valid for the frame just stepped. The list is fetched again
    // after the next one.
    const DrawList& list = render->lastDrawList();
    ASSERT_EQ(list.ui.size(), 3u);
    // An entry in list.ui holds an index into quads, or into texts when isText is set, so the
    // order has to be read through it. The bar's 100 units are 50 pixels here.
    EXPECT_EQ(list.quads[list.ui[0].index].rect.width, 50.0f);  // the bar first
    EXPECT_EQ(list.quads[list.ui[1].index].rect, (Rect{0, 0, 540, 960}));
    EXPECT_TRUE(list.ui[2].isText);
    EXPECT_TRUE(list.texts[0].font);  // the device's default font
    EXPECT_EQ(render->lastStats().uiQuads, 2);
    back->gameObject()->SetActive(false);
    Frames(1);
    // The bar is the quad that remains. The label is a child of the canvas, not of Back, so it is
    // not hidden with it.
    EXPECT_EQ(render->lastDrawList().quads.size(), 1u);
}

TEST_F(UiDraw, MissingFontFallsBackToTheDefaultWithOneError) {
    RenderDevice device;
    auto* t = Element("Label", {100, 100})->AddComponent<ui::Text>();
    t->text = "x";
    t->font = "fonts/none.ttf";
    // Set up before the draw so that it catches the report from both caches.
    LogCapture log;
    DrawList a = Draw(&device);
    ui::UiResources res(&device);
    EXPECT_EQ(res.Font("fonts/none.ttf", false), device.DefaultFont(false));
    // The second request gets the same fallback font without another message; a repeat would make
    // the count below 3.
    EXPECT_EQ(res.Font("fonts/none.ttf", false), device.DefaultFont(false));
    EXPECT_EQ(a.texts[0].font, device.DefaultFont(false));
    size_t errors = 0;
    for (auto& line : log.lines()) errors += line.text.find("fonts/none.ttf") != std::string::npos;
    EXPECT_EQ(errors, 2u);  // once per resource cache: the draw's and this one
}

}  // namespace
