#include "engine/render/text_layout.h"

#include <algorithm>

namespace engine {

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    constexpr uint32_t kReplacement = 0xFFFD;
    size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
        uint8_t b = byte(i);
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = i + extra < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            uint8_t c = byte(i + k);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

namespace {

struct RawLine {
    std::vector<uint32_t> chars;
    std::vector<float> offsets;  // pen x of each character from the line's start
    float width = 0;
};

std::vector<RawLine> SplitAndMeasure(const Font& font, std::string_view text, float sizePx) {
    std::vector<RawLine> lines(1);
    uint32_t prev = 0;
    for (uint32_t cp : DecodeUtf8(text)) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            lines.emplace_back();
            prev = 0;
            continue;
        }
        if (cp == '\t') cp = ' ';
        RawLine& l = lines.back();
        if (prev) l.width += font.Kerning(prev, cp, sizePx);
        l.chars.push_back(cp);
        l.offsets.push_back(l.width);
        l.width += font.Advance(cp, sizePx);
        prev = cp;
    }
    return lines;
}

float BlockHeight(const FontMetrics& m, size_t lineCount, float lineStep) {
    return m.ascent - m.descent + float(lineCount - 1) * lineStep;
}

// The part [a, b) of a line as a line of its own.
RawLine Segment(const Font& font, const RawLine& r, size_t a, size_t b, float sizePx) {
    RawLine out;
    if (a >= b) return out;
    const float x0 = r.offsets[a];
    for (size_t k = a; k < b; ++k) {
        out.chars.push_back(r.chars[k]);
        out.offsets.push_back(r.offsets[k] - x0);
    }
    out.width = r.offsets[b - 1] + font.Advance(r.chars[b - 1], sizePx) - x0;
    return out;
}

// Greedy word wrap: each line takes as many words as fit in `maxWidth`; the
// spaces a line breaks at are dropped.
std::vector<RawLine> Wrap(const Font& font, std::vector<RawLine> lines, float sizePx, float maxWidth) {
    std::vector<RawLine> out;
    for (const RawLine& r : lines) {
        const size_t n = r.chars.size();
        size_t start = 0;
        size_t lastSpace = n;  // none in this line yet
        for (size_t k = 0; k < n; ++k) {
            if (r.chars[k] == ' ') {
                lastSpace = k;
                continue;
            }
            const float right = r.offsets[k] + font.Advance(r.chars[k], sizePx) - r.offsets[start];
            if (right <= maxWidth || lastSpace == n) continue;
            size_t end = lastSpace;
            while (end > start && r.chars[end - 1] == ' ') --end;
            if (end == start) continue;  // only spaces before: nothing to break off
            out.push_back(Segment(font, r, start, end, sizePx));
            start = lastSpace + 1;
            while (start < k && r.chars[start] == ' ') ++start;
            lastSpace = n;
        }
        size_t end = n;
        while (end > start && r.chars[end - 1] == ' ') --end;
        out.push_back(Segment(font, r, start, end, sizePx));
    }
    return out;
}

struct Block {
    std::vector<RawLine> lines;
    float widest = 0;
    float height = 0;
};

Block LayOutLines(const Font& font, std::string_view text, const TextStyle& style, float sizePx, float boxWidth) {
    Block b;
    b.lines = SplitAndMeasure(font, text, sizePx);
    if (style.wrap) b.lines = Wrap(font, std::move(b.lines), sizePx, boxWidth);
    for (const RawLine& r : b.lines) b.widest = std::max(b.widest, r.width);
    FontMetrics m = font.Metrics(sizePx);
    b.height = BlockHeight(m, b.lines.size(), m.lineHeight * style.lineSpacing);
    return b;
}

bool Fits(const Block& b, Rect box) {
    // A hair of slack: a size computed to fit exactly must not fail on rounding.
    const float slack = 0.01f;
    return b.widest <= box.width + slack && b.height <= box.height + slack;
}

}  // namespace

TextLayout LayoutText(const Font& font, std::string_view text, const TextStyle& style, Rect rect) {
    TextLayout out;
    if (style.sizePx <= 0) return out;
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
        while (hi - lo > 0.05f) {
            float mid = (lo + hi) * 0.5f;
            (Fits(at(mid), rect) ? lo : hi) = mid;
        }
        sizePx = std::max(lo, minSize);
        if (sizePx <= 0) return out;
        block = at(sizePx);
    }
    out.sizePx = sizePx;
    FontMetrics m = font.Metrics(sizePx);
    float step = m.lineHeight * style.lineSpacing;
    std::vector<RawLine>& raw = block.lines;
    float height = block.height;
    float top = 0;
    switch (style.vAlign) {
        case VAlign::Top: top = rect.yMax(); break;
        case VAlign::Middle: top = rect.center().y + height * 0.5f; break;
        case VAlign::Bottom: top = rect.y + height; break;
    }
    float widest = 0;
    float left = rect.xMax();
    for (size_t li = 0; li < raw.size(); ++li) {
        const RawLine& r = raw[li];
        TextLine line;
        line.width = r.width;
        line.baseline = top - m.ascent - float(li) * step;
        switch (style.hAlign) {
            case HAlign::Left: line.x = rect.x; break;
            case HAlign::Center: line.x = rect.center().x - r.width * 0.5f; break;
            case HAlign::Right: line.x = rect.xMax() - r.width; break;
        }
        line.firstGlyph = static_cast<int>(out.glyphs.size());
        line.glyphCount = static_cast<int>(r.chars.size());
        for (size_t k = 0; k < r.chars.size(); ++k)
            out.glyphs.push_back({r.chars[k], {line.x + r.offsets[k], line.baseline}, static_cast<int>(li)});
        widest = std::max(widest, r.width);
        left = std::min(left, line.x);
        out.lines.push_back(line);
    }
    out.size = {widest, height};
    out.bounds = {left, top - height, widest, height};
    return out;
}

const TextLayout& TextLayoutCache::Get(uint64_t fontKey, const Font& font, std::string_view text,
                                       const TextStyle& style, Rect rect) {
    auto same = [&](const Entry& e) {
        return e.fontKey == fontKey && e.font == &font && e.style == style && e.rect.x == rect.x &&
               e.rect.y == rect.y && e.rect.width == rect.width && e.rect.height == rect.height && e.text == text;
    };
    Entry* free = nullptr;
    for (Entry& e : entries_) {
        if (same(e)) {
            e.lastUsed = frame_;
            return e.layout;
        }
        if (!free && e.lastUsed + 2 <= frame_) free = &e;
    }
    if (!free) free = &entries_.emplace_back();
    free->fontKey = fontKey;
    free->font = &font;
    free->text.assign(text);
    free->style = style;
    free->rect = rect;
    free->layout = LayoutText(font, text, style, rect);
    free->lastUsed = frame_;
    return free->layout;
}

Vec2 MeasureText(const Font& font, std::string_view text, float sizePx, float lineSpacing) {
    if (sizePx <= 0) return {};
    FontMetrics m = font.Metrics(sizePx);
    std::vector<RawLine> raw = SplitAndMeasure(font, text, sizePx);
    float widest = 0;
    for (const RawLine& r : raw) widest = std::max(widest, r.width);
    return {widest, BlockHeight(m, raw.size(), m.lineHeight * lineSpacing)};
}

}  // namespace engine
