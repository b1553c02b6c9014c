/*
 * Turns UTF-8 text into placed glyphs and lines inside a rectangle. The text is decoded, split at
 * line breaks and measured, then wrapped if the style asks for it, and the lines are aligned with
 * y up. With best fit the same pass is repeated at smaller sizes in search of the largest that
 * fits. The passes share one set of buffers per thread, so a new pass overwrites the lines of the
 * one before. The cache skips all this when a text is asked for again with the same font, style
 * and rectangle.
 */
#include "engine/render/text_layout.h"

#include <algorithm>

namespace engine {

namespace {

// A bad sequence yields one replacement character and moves on by a single byte, so a valid
// character right after that byte is still read.
void DecodeUtf8Into(std::string_view text, std::vector<uint32_t>& out) {
    out.clear();
    out.reserve(text.size());
    constexpr uint32_t kReplacement = 0xFFFD;
    size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
        uint8_t b = byte(i);
        // The number of continuation bytes, told by the lead byte's high bits; -1 for a byte that
        // can't start a character.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits. For E2 82 AC, `extra` is 2, the mask is 0x0F and
        // `cp` starts at 2; the two loop steps make it 0x82, then 0x20AC.
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = i + extra < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            uint8_t c = byte(i + k);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        // The smallest code point that needs each length. Overlong forms are refused by it: C0 80
        // decodes to 0, which is below 0x80.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
}

// Lines of measured characters, all lines' characters in one array each, so
// that laying out again reuses the memory of the last layout.
struct Lines {
    struct Span {
        size_t begin = 0, end = 0;  // characters [begin, end)
        float width = 0;
    };
    std::vector<uint32_t> chars;
    std::vector<float> offsets;  // pen x of each character from its line's start
    std::vector<Span> spans;

    void Clear() {
        chars.clear();
        offsets.clear();
        spans.clear();
    }
    size_t size() const { return spans.size(); }
};

// Buffers of the layout in progress, kept between layouts. Made with room
// for the texts of a screen (a few short lines), so that a text first shown
// in play, longer or of more lines than those before it, is laid out
// without the heap.
struct LayoutScratch {
    static constexpr size_t kChars = 256, kLines = 16;
    LayoutScratch() {
        codepoints.reserve(kChars);
        for (Lines* l : {&split, &wrapped}) {
            l->chars.reserve(kChars);
            l->offsets.reserve(kChars);
            l->spans.reserve(kLines);
        }
    }
    std::vector<uint32_t> codepoints;
    Lines split, wrapped;
};
LayoutScratch& layoutScratch() {
    // One per thread, so layouts on different threads don't overwrite each other's lines.
    thread_local LayoutScratch s;
    return s;
}

void SplitAndMeasure(const Font& font, std::string_view text, float sizePx, Lines& lines) {
    lines.Clear();
    std::vector<uint32_t>& codepoints = layoutScratch().codepoints;
    DecodeUtf8Into(text, codepoints);
    // Even empty text has one line. BlockHeight relies on a count of at least 1, because its
    // `lineCount - 1` is unsigned and would wrap.
    lines.spans.push_back({});
    uint32_t prev = 0;
    for (uint32_t cp : codepoints) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            lines.spans.push_back({lines.chars.size(), lines.chars.size(), 0});
            // No kerning is applied across a line break.
            prev = 0;
            continue;
        }
        if (cp == '\t') cp = ' ';
        Lines::Span& l = lines.spans.back();
        // Kerning moves the pen before the character is placed: advances of 10 and 8 with a
        // kerning of -1 give offsets 0 and 9 and a width of 17.
        if (prev) l.width += font.Kerning(prev, cp, sizePx);
        lines.chars.push_back(cp);
        lines.offsets.push_back(l.width);
        l.end = lines.chars.size();
        l.width += font.Advance(cp, sizePx);
        prev = cp;
    }
}

float BlockHeight(const FontMetrics& m, size_t lineCount, float lineStep) {
    // A descent below the baseline is negative, so subtracting it adds: ascent 12, descent -4 and
    // three lines at a step of 20 make 16 + 40 = 56.
    return m.ascent - m.descent + float(lineCount - 1) * lineStep;
}

// The part [a, b) of line `r` of `in` appended to `out` as a line of its own.
void Segment(const Font& font, const Lines& in, const Lines::Span& r, size_t a, size_t b, float sizePx, Lines& out) {
    Lines::Span span{out.chars.size(), out.chars.size(), 0};
    if (a < b) {
        // Subtracted from the offsets so that the new line starts at pen x 0.
        const float x0 = in.offsets[r.begin + a];
        for (size_t k = a; k < b; ++k) {
            out.chars.push_back(in.chars[r.begin + k]);
            out.offsets.push_back(in.offsets[r.begin + k] - x0);
        }
        span.end = out.chars.size();
        // Measured to the last character kept, so spaces dropped at a break don't widen the line
        // and shift its alignment.
        span.width = in.offsets[r.begin + b - 1] + font.Advance(in.chars[r.begin + b - 1], sizePx) - x0;
    }
    out.spans.push_back(span);
}

// Greedy word wrap: each line takes as many words as fit in `maxWidth`; the
// spaces a line breaks at are dropped.
void Wrap(const Font& font, const Lines& lines, float sizePx, float maxWidth, Lines& out) {
    out.Clear();
    for (const Lines::Span& r : lines.spans) {
        const uint32_t* chars = lines.chars.data() + r.begin;
        const float* offsets = lines.offsets.data() + r.begin;
        const size_t n = r.end - r.begin;
        size_t start = 0;
        size_t lastSpace = n;  // none in this line yet
        for (size_t k = 0; k < n; ++k) {
            if (chars[k] == ' ') {
                lastSpace = k;
                continue;
            }
            // With characters and spaces 10 wide and a `maxWidth` of 55, "aa bb cc" first
            // overflows at k = 6, where `right` is 70. It breaks at the space at 5, giving "aa bb"
            // with width 50, and "cc" starts at 6.
            const float right = offsets[k] + font.Advance(chars[k], sizePx) - offsets[start];
            // A word with no space before it in its line is never split; it runs past `maxWidth`.
            if (right <= maxWidth || lastSpace == n) continue;
            size_t end = lastSpace;
            while (end > start && chars[end - 1] == ' ') --end;
            if (end == start) continue;  // only spaces before: nothing to break off
            Segment(font, lines, r, start, end, sizePx, out);
            start = lastSpace + 1;
            while (start < k && chars[start] == ' ') ++start;
            lastSpace = n;
        }
        size_t end = n;
        while (end > start && chars[end - 1] == ' ') --end;
        Segment(font, lines, r, start, end, sizePx, out);
    }
}

struct Block {
    const Lines* lines = nullptr;  // in the scratch buffers, until the next LayOutLines
    float widest = 0;
    float height = 0;
};

Block LayOutLines(const Font& font, std::string_view text, const TextStyle& style, float sizePx, float boxWidth) {
    LayoutScratch& s = layoutScratch();
    Block b;
    SplitAndMeasure(font, text, sizePx, s.split);
    b.lines = &s.split;
    if (style.wrap) {
        Wrap(font, s.split, sizePx, boxWidth, s.wrapped);
        b.lines = &s.wrapped;
    }
    for (const Lines::Span& r : b.lines->spans) b.widest = std::max(b.widest, r.width);
    FontMetrics m = font.Metrics(sizePx);
    b.height = BlockHeight(m, b.lines->size(), m.lineHeight * style.lineSpacing);
    return b;
}

bool Fits(const Block& b, Rect box) {
    // A hair of slack: a size computed to fit exactly must not fail on rounding.
    const float slack = 0.01f;
    return b.widest <= box.width + slack && b.height <= box.height + slack;
}

}  // namespace

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
    std::vector<uint32_t> out;
    DecodeUtf8Into(text, out);
    return out;
}

TextLayout LayoutText(const Font& font, std::string_view text, const TextStyle& style, Rect rect) {
    TextLayout out;
    LayoutText(font, text, style, rect, out);
    return out;
}

void LayoutText(const Font& font, std::string_view text, const TextStyle& style, Rect rect, TextLayout& out) {
    out.glyphs.clear();
    out.lines.clear();
    out.size = {};
    out.bounds = {};
    out.sizePx = 0;
    if (style.sizePx <= 0) return;
    const float pad = std::max(style.paddingPx, 0.0f);
    rect = {rect.x + pad, rect.y + pad, std::max(rect.width - 2 * pad, 0.0f), std::max(rect.height - 2 * pad, 0.0f)};
    float sizePx = style.sizePx;
    Block block = LayOutLines(font, text, style, sizePx, rect.width);
    if (style.bestFit && !Fits(block, rect)) {
        const float minSize = std::min(std::max(style.minSizePx, 0.0f), style.sizePx);
        auto at = [&](float s) { return LayOutLines(font, text, style, s, rect.width); };
        // The largest size that fits, to a twentieth of a pixel (wrapped,
        // the lines change with the size, so no formula gives it).
        float lo = minSize, hi = sizePx;
        // `hi` has failed to fit; `lo` either fits or is still the minimum, which is then used
        // even if the text overflows. Between 10 and 40 the gap of 30 is halved ten times, to
        // about 0.03.
        while (hi - lo > 0.05f) {
            float mid = (lo + hi) * 0.5f;
            (Fits(at(mid), rect) ? lo : hi) = mid;
        }
        sizePx = std::max(lo, minSize);
        if (sizePx <= 0) return;
        // The trials overwrote the shared lines, and the last size tried may not be the one
        // chosen, so the text is laid out once more.
        block = at(sizePx);
    }
    out.sizePx = sizePx;
    FontMetrics m = font.Metrics(sizePx);
    float step = m.lineHeight * style.lineSpacing;
    const Lines& raw = *block.lines;
    float height = block.height;
    float top = 0;
    // `top` is the block's upper edge, and later lines are placed by subtracting from it. Text
    // taller than the box spills out below for Top, above for Bottom and equally both ways for
    // Middle.
    switch (style.vAlign) {
        case VAlign::Top: top = rect.yMax(); break;
        case VAlign::Middle: top = rect.center().y + height * 0.5f; break;
        case VAlign::Bottom: top = rect.y + height; break;
    }
    float widest = 0;
    float left = rect.xMax();
    for (size_t li = 0; li < raw.size(); ++li) {
        const Lines::Span& r = raw.spans[li];
        TextLine line;
        line.width = r.width;
        line.baseline = top - m.ascent - float(li) * step;
        switch (style.hAlign) {
            case HAlign::Left: line.x = rect.x; break;
            case HAlign::Center: line.x = rect.center().x - r.width * 0.5f; break;
            case HAlign::Right: line.x = rect.xMax() - r.width; break;
        }
        line.firstGlyph = static_cast<int>(out.glyphs.size());
        line.glyphCount = static_cast<int>(r.end - r.begin);
        for (size_t k = r.begin; k < r.end; ++k)
            out.glyphs.push_back({raw.chars[k], {line.x + raw.offsets[k], line.baseline}, static_cast<int>(li)});
        widest = std::max(widest, r.width);
        left = std::min(left, line.x);
        out.lines.push_back(line);
    }
    out.size = {widest, height};
    out.bounds = {left, top - height, widest, height};
}

TextLayoutCache::TextLayoutCache() {
    entries_.resize(kPrepared);
    for (Entry& e : entries_) {
        e.text.reserve(32);
        e.layout.glyphs.reserve(32);
        e.layout.lines.reserve(4);
    }
}

const TextLayout& TextLayoutCache::Get(uint64_t fontKey, const Font& font, std::string_view text,
                                       const TextStyle& style, Rect rect) {
    auto same = [&](const Entry& e) {
        // The rectangle's position counts too, so text that moves is laid out again. The text is
        // compared last, after the cheaper tests.
        return e.fontKey == fontKey && e.font == &font && e.style == style && e.rect.x == rect.x &&
               e.rect.y == rect.y && e.rect.width == rect.width && e.rect.height == rect.height && e.text == text;
    };
    Entry* free = nullptr;
    for (Entry& e : entries_) {
        if (same(e)) {
            e.lastUsed = frame_;
            return e.layout;
        }
        // An entry is reused only after a whole frame without use: last used in frame 5, it is
        // free from frame 7. The search still goes on, since a match may come later.
        if (!free && e.lastUsed + 2 <= frame_) free = &e;
    }
    if (!free) free = &entries_.emplace_back();
    free->fontKey = fontKey;
    free->font = &font;
    free->text.assign(text);
    free->style = style;
    free->rect = rect;
    LayoutText(font, text, style, rect, free->layout);
    free->lastUsed = frame_;
    return free->layout;
}

Vec2 MeasureText(const Font& font, std::string_view text, float sizePx, float lineSpacing) {
    if (sizePx <= 0) return {};
    FontMetrics m = font.Metrics(sizePx);
    Lines& raw = layoutScratch().split;
    // Fills the shared split buffer and breaks at newlines only: wrapping and padding play no part
    // in the result.
    SplitAndMeasure(font, text, sizePx, raw);
    float widest = 0;
    for (const Lines::Span& r : raw.spans) widest = std::max(widest, r.width);
    return {widest, BlockHeight(m, raw.size(), m.lineHeight * lineSpacing)};
}

}  // namespace engine
