// Placing text: lines, alignment in a rectangle, and measuring for layout.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/font.h"
#include "engine/render/render_types.h"

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
    float sizePx = 32;       // em size in pixels
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    float lineSpacing = 1;   // multiple of the font's line height
};

struct PlacedGlyph {
    uint32_t codepoint = 0;
    Vec2 pen;  // on the baseline, pixels, origin bottom-left
    int line = 0;
};

struct TextLine {
    float x = 0;         // left end of the line, pixels
    float baseline = 0;  // pixels, origin bottom-left
    float width = 0;
    int firstGlyph = 0;
    int glyphCount = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;  // every character but line breaks, spaces included
    std::vector<TextLine> lines;
    Vec2 size;    // width of the longest line, height from the first ascent to the last descent
    Rect bounds;  // the block's box in the layout's pixels
};

// UTF-8 to code points; a malformed byte reads as U+FFFD and decoding goes on.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

// "\n" starts a new line ("\r" is ignored). Text may spill out of `rect`; it is
// aligned in it, never clipped or wrapped.
TextLayout LayoutText(const Font& font, std::string_view text, const TextStyle& style, Rect rect);

// The size LayoutText would give the block.
Vec2 MeasureText(const Font& font, std::string_view text, float sizePx, float lineSpacing = 1);

}  // namespace engine
