// UTF-8 decoding, text layout (lines, alignment) and measuring.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/font.h"
#include "engine/render/text_layout.h"

namespace engine {
namespace {

TEST(RenderUtf8, DecodesAndReplacesBadBytes) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"ascii", "Ab1", {'A', 'b', '1'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"stray byte", "a\xFF" "b", {'a', 0xFFFD, 'b'}},
        {"cut short", "\xE2\x82", {0xFFFD, 0xFFFD}},
        {"overlong", "\xC0\x80", {0xFFFD, 0xFFFD}},
        {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.text), c.expected) << c.what;
}

class RenderTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        font_ = Font::Load(DefaultFontPath(false), &error);
        if (!font_) GTEST_SKIP() << error;
    }
    std::unique_ptr<Font> font_;
};

TEST_F(RenderTextTest, MetricsScaleWithSize) {
    FontMetrics a = font_->Metrics(20), b = font_->Metrics(40);
    EXPECT_GT(a.ascent, 0);
    EXPECT_LT(a.descent, 0);
    EXPECT_NEAR(b.lineHeight, 2 * a.lineHeight, 1e-3f);
    EXPECT_NEAR(font_->Advance('M', 40), 2 * font_->Advance('M', 20), 1e-3f);
    EXPECT_TRUE(font_->HasGlyph('A'));
    EXPECT_FALSE(font_->HasGlyph(0x10FFFD));
}

TEST_F(RenderTextTest, LineBreaksStartNewLines) {
    TextStyle style;
    style.sizePx = 30;
    TextLayout l = LayoutText(*font_, "ab\nc\r\n\nd", style, {0, 0, 500, 500});
    ASSERT_EQ(l.lines.size(), 4u);
    EXPECT_EQ(l.glyphs.size(), 4u);
    EXPECT_EQ(l.lines[2].glyphCount, 0);
    float step = font_->Metrics(30).lineHeight;
    for (size_t i = 1; i < l.lines.size(); ++i) EXPECT_NEAR(l.lines[i - 1].baseline - l.lines[i].baseline, step, 1e-3f);
    EXPECT_EQ(l.glyphs[2].codepoint, uint32_t('c'));
    EXPECT_EQ(l.glyphs[2].line, 1);
    EXPECT_EQ(l.glyphs[3].line, 3);
}

TEST_F(RenderTextTest, MeasureMatchesTheLayout) {
    const float size = 24;
    FontMetrics m = font_->Metrics(size);
    Vec2 one = MeasureText(*font_, "AV", size);
    EXPECT_NEAR(one.x, font_->Advance('A', size) + font_->Kerning('A', 'V', size) + font_->Advance('V', size), 1e-3f);
    EXPECT_NEAR(one.y, m.ascent - m.descent, 1e-3f);

    Vec2 two = MeasureText(*font_, "short\nmuch longer line", size, 1.5f);
    EXPECT_NEAR(two.x, MeasureText(*font_, "much longer line", size).x, 1e-3f);
    EXPECT_NEAR(two.y, m.ascent - m.descent + 1.5f * m.lineHeight, 1e-3f);

    TextStyle style;
    style.sizePx = size;
    style.lineSpacing = 1.5f;
    TextLayout l = LayoutText(*font_, "short\nmuch longer line", style, {0, 0, 100, 100});
    EXPECT_NEAR(l.size.x, two.x, 1e-3f);
    EXPECT_NEAR(l.size.y, two.y, 1e-3f);

    Vec2 empty = MeasureText(*font_, "", size);
    EXPECT_EQ(empty.x, 0);
    EXPECT_NEAR(empty.y, m.ascent - m.descent, 1e-3f);
    EXPECT_EQ(MeasureText(*font_, "abc", 0).x, 0);
}

TEST_F(RenderTextTest, AlignsTheBlockInItsRect) {
    const Rect rect{100, 200, 400, 300};
    struct Case {
        HAlign h;
        VAlign v;
    };
    const Case cases[] = {{HAlign::Left, VAlign::Top},    {HAlign::Center, VAlign::Middle},
                          {HAlign::Right, VAlign::Bottom}, {HAlign::Center, VAlign::Top},
                          {HAlign::Left, VAlign::Bottom},  {HAlign::Right, VAlign::Middle}};
    for (const Case& c : cases) {
        TextStyle style;
        style.sizePx = 28;
        style.hAlign = c.h;
        style.vAlign = c.v;
        TextLayout l = LayoutText(*font_, "LEVEL 3\nCOMPLETE", style, rect);
        SCOPED_TRACE(testing::Message() << "h " << int(c.h) << " v " << int(c.v));
        ASSERT_EQ(l.lines.size(), 2u);
        for (const TextLine& line : l.lines) {
            switch (c.h) {
                case HAlign::Left: EXPECT_NEAR(line.x, rect.x, 1e-3f); break;
                case HAlign::Center: EXPECT_NEAR(line.x + line.width / 2, rect.center().x, 1e-3f); break;
                case HAlign::Right: EXPECT_NEAR(line.x + line.width, rect.xMax(), 1e-3f); break;
            }
        }
        switch (c.v) {
            case VAlign::Top: EXPECT_NEAR(l.bounds.yMax(), rect.yMax(), 1e-3f); break;
            case VAlign::Middle: EXPECT_NEAR(l.bounds.center().y, rect.center().y, 1e-3f); break;
            case VAlign::Bottom: EXPECT_NEAR(l.bounds.y, rect.y, 1e-3f); break;
        }
        EXPECT_NEAR(l.bounds.height, l.size.y, 1e-3f);
    }
}

TEST_F(RenderTextTest, GlyphBitmapsSitOnTheBaseline) {
    GlyphBitmap x = font_->Rasterize('x', 40), g = font_->Rasterize('g', 40), space = font_->Rasterize(' ', 40);
    EXPECT_GT(x.width, 0);
    EXPECT_GT(x.top, 0);
    EXPECT_LE(x.top - x.height, 1);  // 'x' rests on the baseline
    EXPECT_LT(g.top - g.height, -3);  // 'g' hangs below it
    EXPECT_EQ(space.width * space.height, 0);
    EXPECT_EQ(x.coverage.size(), size_t(x.width) * x.height);
}

TEST(RenderFont, BadFilesGiveErrors) {
    std::string error;
    EXPECT_EQ(Font::Load("/no/such/font.ttf", &error), nullptr);
    EXPECT_EQ(error, "/no/such/font.ttf: cannot open font file");
    EXPECT_EQ(Font::FromBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "junk.ttf", &error), nullptr);
    EXPECT_EQ(error, "junk.ttf: not a TrueType font");
    EXPECT_EQ(Font::FromBytes({}, "empty.ttf", &error), nullptr);
}

}  // namespace
}  // namespace engine
