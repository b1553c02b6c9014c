// UTF-8 decoding, text layout (lines, alignment), measuring, and layouts made
// again in kept memory or kept by the cache.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/font.h"
#include "engine/render/text_layout.h"

namespace engine {
namespace {

// Checks text from raw bytes to placed glyphs: decoding UTF-8, font metrics and bitmaps, breaking
// and aligning lines, and shrinking text to fit a box. Many tests compare two routes to the same
// answer instead of fixed pixel numbers: MeasureText against LayoutText, a distance field against
// a coverage bitmap, a reused layout against a fresh one. Tests that need glyphs take the default
// font from a fixture and are skipped when it cannot be loaded. y grows upward, so later lines
// have smaller baselines.
TEST(RenderUtf8, DecodesAndReplacesBadBytes) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<uint32_t> expected;
    };
    // Each byte of a bad sequence gives its own U+FFFD, so the cut-off two bytes give two and the
    // three-byte surrogate gives three. A good sequence joins its payload bits: C3 A9 is 3 x 64 +
    // 0x29 = 0xE9. The literal after \xFF is split because "\xFFb" would read the b as another hex
    // digit.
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
        // A skip in SetUp also skips the test body, so the tests can use font_ without checking it
        // for null.
        if (!font_) GTEST_SKIP() << error;
    }
    std::unique_ptr<Font> font_;
};

TEST_F(RenderTextTest, MetricsScaleWithSize) {
    FontMetrics a = font_->Metrics(20), b = font_->Metrics(40);
    EXPECT_GT(a.ascent, 0);
    // Descent is negative, measured down from the baseline, which is why a line's height is
    // written as ascent - descent below.
    EXPECT_LT(a.descent, 0);
    EXPECT_NEAR(b.lineHeight, 2 * a.lineHeight, 1e-3f);
    EXPECT_NEAR(font_->Advance('M', 40), 2 * font_->Advance('M', 20), 1e-3f);
    EXPECT_TRUE(font_->HasGlyph('A'));
    // A private-use code point, for which an ordinary text font has no glyph.
    EXPECT_FALSE(font_->HasGlyph(0x10FFFD));
}

TEST_F(RenderTextTest, LineBreaksStartNewLines) {
    TextStyle style;
    style.sizePx = 30;
    // "\r\n" counts as one break and the carriage return leaves no glyph. The lines are "ab", "c",
    // an empty one and "d": four lines, four glyphs.
    TextLayout l = LayoutText(*font_, "ab\nc\r\n\nd", style, {0, 0, 500, 500});
    ASSERT_EQ(l.lines.size(), 4u);
    EXPECT_EQ(l.glyphs.size(), 4u);
    // The empty line keeps its entry, so line numbers still match the breaks in the text.
    EXPECT_EQ(l.lines[2].glyphCount, 0);
    float step = font_->Metrics(30).lineHeight;
    // The empty line takes a full step as well, so all neighbouring baselines are equally far
    // apart.
    for (size_t i = 1; i < l.lines.size(); ++i) EXPECT_NEAR(l.lines[i - 1].baseline - l.lines[i].baseline, step, 1e-3f);
    EXPECT_EQ(l.glyphs[2].codepoint, uint32_t('c'));
    EXPECT_EQ(l.glyphs[2].line, 1);
    EXPECT_EQ(l.glyphs[3].line, 3);
}

TEST_F(RenderTextTest, MeasureMatchesTheLayout) {
    const float size = 24;
    FontMetrics m = font_->Metrics(size);
    Vec2 one = MeasureText(*font_, "AV", size);
    // Kerning belongs to the pair, so it is added once, between the two advances.
    EXPECT_NEAR(one.x, font_->Advance('A', size) + font_->Kerning('A', 'V', size) + font_->Advance('V', size), 1e-3f);
    EXPECT_NEAR(one.y, m.ascent - m.descent, 1e-3f);

    // The block is as wide as its widest line. Its height is one line's ascent - descent plus the
    // spacing factor times lineHeight for the second line.
    Vec2 two = MeasureText(*font_, "short\nmuch longer line", size, 1.5f);
    EXPECT_NEAR(two.x, MeasureText(*font_, "much longer line", size).x, 1e-3f);
    EXPECT_NEAR(two.y, m.ascent - m.descent + 1.5f * m.lineHeight, 1e-3f);

    TextStyle style;
    style.sizePx = size;
    style.lineSpacing = 1.5f;
    // The rect is only 100 wide, but without wrapping or fitting it does not affect the measured
    // size.
    TextLayout l = LayoutText(*font_, "short\nmuch longer line", style, {0, 0, 100, 100});
    EXPECT_NEAR(l.size.x, two.x, 1e-3f);
    EXPECT_NEAR(l.size.y, two.y, 1e-3f);

    // Empty text has no width but is still one line tall.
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
    // Six of the nine combinations, chosen so that each horizontal and each vertical setting
    // appears twice with different partners.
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
        // Horizontal alignment works on each line by its own width, so the two lines start at
        // different x unless aligned left. Vertical alignment, checked after this loop, moves the
        // block as a whole.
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
    // `top` is the height of the bitmap's upper edge above the baseline, so top - height is where
    // its lower edge lies; negative means below the baseline.
    EXPECT_LE(x.top - x.height, 1);  // 'x' rests on the baseline
    EXPECT_LT(g.top - g.height, -3);  // 'g' hangs below it
    EXPECT_EQ(space.width * space.height, 0);
    // One byte per pixel, with no padding at the row ends.
    EXPECT_EQ(x.coverage.size(), size_t(x.width) * x.height);
}

// The lines a layout came out with, as text.
std::vector<std::string> LinesOf(const TextLayout& l) {
    std::vector<std::string> out;
    for (const TextLine& line : l.lines) {
        std::string s;
        // Each line is a range in the layout's shared glyph array. The cast to char is good for
        // ASCII, which is what the texts here use.
        for (int k = 0; k < line.glyphCount; ++k) s += char(l.glyphs[size_t(line.firstGlyph + k)].codepoint);
        out.push_back(s);
    }
    return out;
}

TEST_F(RenderTextTest, WrapAndBestFitKeepTheBlockInsideItsBox) {
    const std::string hint = "Mind the spikes and the bombs!";
    const float size = 40;
    // Text width grows in proportion to size, so this one measurement gives the expected size for
    // the other widths: a box of full / 2 calls for 40 / 2 = 20.
    const float full = MeasureText(*font_, hint, size).x;
    const float lineHeight = font_->Metrics(size).lineHeight;
    struct Case {
        const char* what;
        std::string text;
        float boxWidth, boxHeight;
        bool wrap, bestFit;
        float minSize, padding;
        std::vector<std::string> lines;  // empty: not checked
        // Limits on the size the layout ends up with. Equal values demand an exact size; a lower
        // limit of 1 just asks that the text has not vanished.
        float sizeAtMost, sizeAtLeast;
    };
    // The floor case needs 40 / 4 = 10 to fit but may not go below 15, so it stays at 15 and
    // spills. In the padding case 20 is taken from both sides of full + 10, leaving full - 30; the
    // size needed, 40 x (full - 30) / full, lies just under the listed limit. The long-word case
    // shows that a word wider than the box is not split.
    const Case cases[] = {
        {"fits: left alone", hint, full + 10, 100, true, true, 0, 0, {hint}, size, size},
        {"too wide: shrinks to the width", hint, full / 2, 100, false, true, 0, 0, {hint}, size / 2 + 0.1f, size / 2 - 0.3f},
        {"too tall: shrinks to the height", "A\nB", 500, lineHeight, false, true, 0, 0, {"A", "B"}, size / 2 + 1, 1},
        {"never below the floor", hint, full / 4, 100, false, true, 15, 0, {hint}, 15, 15},
        {"the padding counts", hint, full + 10, 100, false, true, 0, 20, {hint}, size * full / (full + 30) + 0.1f, 1},
        {"wraps at spaces", hint, MeasureText(*font_, "Mind the spikes and", size).x + 1, 500, true, false, 0, 0,
         {"Mind the spikes and", "the bombs!"}, size, size},
        {"spaces at a break are dropped", "ab    cd", MeasureText(*font_, "ab  ", size).x, 500, true, false, 0, 0,
         {"ab", "cd"}, size, size},
        {"a long word keeps its own line", "a extraordinarily b", MeasureText(*font_, "a extra", size).x, 500, true,
         false, 0, 0, {"a", "extraordinarily", "b"}, size, size},
        {"wrapped and still too tall: shrinks", hint, full * 0.6f, lineHeight * 1.5f, true, true, 0, 0, {}, size - 1, 1},
        {"unfitted text spills", hint, full / 2, 10, false, false, 0, 0, {hint}, size, size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextStyle style;
        style.sizePx = size;
        style.wrap = c.wrap;
        style.bestFit = c.bestFit;
        style.minSizePx = c.minSize;
        style.paddingPx = c.padding;
        style.hAlign = HAlign::Center;
        style.vAlign = VAlign::Middle;
        const Rect box{50, 60, c.boxWidth, c.boxHeight};
        TextLayout l = LayoutText(*font_, c.text, style, box);
        if (!c.lines.empty()) {
            EXPECT_EQ(LinesOf(l), c.lines);
        }
        EXPECT_LE(l.sizePx, c.sizeAtMost);
        EXPECT_GE(l.sizePx, c.sizeAtLeast);
        // What it measures is what it lays out.
        EXPECT_NEAR(l.size.y, font_->Metrics(l.sizePx).ascent - font_->Metrics(l.sizePx).descent +
                                  float(l.lines.size() - 1) * font_->Metrics(l.sizePx).lineHeight,
                    1e-2f);
        // Text held at its minimum size may stick out of the box, so containment is checked just
        // where fitting stopped above that floor.
        const bool fitted = c.bestFit && l.sizePx > c.minSize;
        if (fitted) {
            // Padding shrinks the box on all four sides. The 0.02 allows for rounding in the size
            // search and the sums.
            EXPECT_GE(l.bounds.x, box.x + c.padding - 0.02f);
            EXPECT_LE(l.bounds.xMax(), box.xMax() - c.padding + 0.02f);
            EXPECT_GE(l.bounds.y, box.y + c.padding - 0.02f);
            EXPECT_LE(l.bounds.yMax(), box.yMax() - c.padding + 0.02f);
        }
    }
}

TEST_F(RenderTextTest, FittingNeverGrowsTheText) {
    TextStyle style;
    style.sizePx = 20;
    style.bestFit = true;
    style.wrap = true;
    // The box could hold far larger text, yet best fit may shrink the requested 20 and never raise
    // it.
    TextLayout l = LayoutText(*font_, "ok", style, {0, 0, 1000, 1000});
    EXPECT_EQ(l.sizePx, 20.0f);
    // A zero-sized box with no text is a valid request and gives an empty layout.
    EXPECT_EQ(LayoutText(*font_, "", style, {0, 0, 0, 0}).glyphs.size(), 0u);
}

TEST_F(RenderTextTest, DistanceFieldGlyphsHaveTheirEdgeAtTheOutline) {
    // The field's mid value lies on the outline stb's coverage rasteriser
    // draws: where one is inside (over half covered) the other is above the
    // edge value, all but on the outline's own pixels.
    const float size = 64;
    SdfParams p;
    // With 16 value steps per pixel, 8 pixels of padding span 8 x 16 = 128 steps, about half of a
    // byte's range.
    p.padding = 8;
    p.valuePerPixel = 16;
    GlyphBitmap field = font_->RasterizeSdf('O', size, p), cover = font_->Rasterize('O', size);
    ASSERT_GT(field.width, cover.width);
    // The padding is added on both sides, so the width grows by 16 while the left edge moves out
    // by 8. The upper edge rises by 8, as `top` counts upward.
    EXPECT_EQ(field.width, cover.width + 2 * p.padding);
    EXPECT_EQ(field.left, cover.left - p.padding);
    EXPECT_EQ(field.top, cover.top + p.padding);
    int disagree = 0, edge = 0;
    for (int y = 0; y < cover.height; ++y)
        for (int x = 0; x < cover.width; ++x) {
            int c = cover.coverage[size_t(y * cover.width + x)];
            // Adding the padding to x and y finds the field pixel that covers the same spot as the
            // coverage pixel.
            int d = field.coverage[size_t((y + p.padding) * field.width + x + p.padding)];
            // The outline runs through these partly covered pixels, where rounding may put the two
            // methods on different sides. They are counted but not compared.
            if (c > 20 && c < 235) {
                ++edge;
                continue;
            }
            disagree += (c >= 128) != (d >= SdfParams::kSdfEdgeValue);
        }
    // Guards against an empty pass: two blank bitmaps would never disagree, but they would have no
    // edge pixels either.
    EXPECT_GT(edge, 50);
    EXPECT_EQ(disagree, 0);
    EXPECT_EQ(font_->RasterizeSdf(' ', size, p).coverage.size(), 0u);  // no shape, no field
}

// Laying out into kept memory, and the cache of layouts, give what a fresh
// layout gives: a shorter text after a longer one, a changed style or box,
// and an entry reused for another text.
TEST_F(RenderTextTest, ReusedLayoutsAndCachedOnesEqualFreshOnes) {
    // Compares floats exactly, since equal input laid out by the same code must give equal
    // results. The counts are compared first, which keeps the loops below within both layouts.
    auto same = [](const TextLayout& a, const TextLayout& b) {
        if (a.glyphs.size() != b.glyphs.size() || a.lines.size() != b.lines.size() || a.sizePx != b.sizePx ||
            a.size.x != b.size.x || a.size.y != b.size.y || a.bounds.x != b.bounds.x || a.bounds.y != b.bounds.y)
            return false;
        for (size_t i = 0; i < a.glyphs.size(); ++i)
            if (a.glyphs[i].codepoint != b.glyphs[i].codepoint || a.glyphs[i].pen.x != b.glyphs[i].pen.x ||
                a.glyphs[i].pen.y != b.glyphs[i].pen.y || a.glyphs[i].line != b.glyphs[i].line)
                return false;
        for (size_t i = 0; i < a.lines.size(); ++i)
            if (a.lines[i].x != b.lines[i].x || a.lines[i].baseline != b.lines[i].baseline ||
                a.lines[i].firstGlyph != b.lines[i].firstGlyph || a.lines[i].glyphCount != b.lines[i].glyphCount)
                return false;
        return true;
    };
    TextStyle wrapped;
    wrapped.sizePx = 40;
    wrapped.wrap = true;
    TextStyle fitted;
    fitted.sizePx = 80;
    fitted.bestFit = true;
    fitted.minSizePx = 10;
    fitted.hAlign = HAlign::Center;
    struct Step {
        const char* text;
        TextStyle style;
        Rect rect;
    };
    // The order matters. "3" after the long title leaves old glyphs and lines to be cleared, the
    // third step differs from the second just in rect.x, 0 against 10, so a cache that ignored the
    // box would return misplaced glyphs, and the empty text must clear everything.
    const Step steps[] = {
        {"LEVEL 12\nCOMPLETE", fitted, {0, 0, 300, 120}},
        {"3", fitted, {0, 0, 300, 120}},
        {"3", fitted, {10, 0, 300, 120}},
        {"a few words that wrap over lines", wrapped, {0, 0, 200, 400}},
        {"a few words", wrapped, {0, 0, 200, 400}},
        {"", wrapped, {0, 0, 200, 400}},
        {"LEVEL 12\nCOMPLETE", fitted, {0, 0, 300, 120}},
    };
    // Both live outside the loops so that each step meets what the earlier ones left behind.
    TextLayout kept;
    TextLayoutCache cache;
    // The last step equals the first, so the second round opens by asking again for the layout
    // that was just made.
    for (int round = 0; round < 2; ++round)
        for (const Step& st : steps) {
            SCOPED_TRACE(std::string(st.text) + (round ? " (again)" : ""));
            const TextLayout fresh = LayoutText(*font_, st.text, st.style, st.rect);
            LayoutText(*font_, st.text, st.style, st.rect, kept);
            EXPECT_TRUE(same(kept, fresh));
            // Frames go by between the steps, so entries fall free and are reused.
            cache.NextFrame();
            cache.NextFrame();
            cache.NextFrame();
            EXPECT_TRUE(same(cache.Get(1, *font_, st.text, st.style, st.rect), fresh));
            // Another font key is another layout's entry, the same content.
            EXPECT_TRUE(same(cache.Get(2, *font_, st.text, st.style, st.rect), fresh));
        }
}

TEST(RenderFont, BadFilesGiveErrors) {
    std::string error;
    // Failure shows as a null font plus a message that starts with the path.
    EXPECT_EQ(Font::Load("/no/such/font.ttf", &error), nullptr);
    EXPECT_EQ(error, "/no/such/font.ttf: cannot open font file");
    // Here the name serves as the label in the error, as the bytes come from memory.
    EXPECT_EQ(Font::FromBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "junk.ttf", &error), nullptr);
    EXPECT_EQ(error, "junk.ttf: not a TrueType font");
    // No bytes at all must also end in a null font, not in a read past the end.
    EXPECT_EQ(Font::FromBytes({}, "empty.ttf", &error), nullptr);
}

}  // namespace
}  // namespace engine
