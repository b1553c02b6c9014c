// Placing text: lines, alignment in a rectangle, and measuring for layout.
#pragma once

#include <cstdint>
#include <string>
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
    // Pixels kept free inside the rect on every side (room for an outline):
    // the text is aligned in, wrapped to and fitted into the rect less this.
    float paddingPx = 0;
    // Lines wider than the box break at spaces (a single word wider than the
    // box keeps a line of its own).
    bool wrap = false;
    // A block wider or taller than the box is laid out at the largest size
    // that fits it, but never below minSizePx.
    bool bestFit = false;
    float minSizePx = 0;

    bool operator==(const TextStyle&) const = default;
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
    float sizePx = 0;  // the em size laid out at: the style's, or smaller when fitted
};

// UTF-8 to code points; a malformed byte reads as U+FFFD and decoding goes on.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

// "\n" starts a new line ("\r" is ignored). The block is aligned in `rect`
// (less the style's padding); it spills out of it unless the style wraps or
// fits it, and is never clipped.
TextLayout LayoutText(const Font& font, std::string_view text, const TextStyle& style, Rect rect);
// The same into `out`, whose memory is reused: laying out a changed text
// allocates only when it is longer than any laid out before.
void LayoutText(const Font& font, std::string_view text, const TextStyle& style, Rect rect, TextLayout& out);

// The layouts of the texts drawn lately, so that a text drawn the same way
// frame after frame is laid out once: the HUD's texts change when a value
// does, not every frame. An entry is found by its font, text, style and box;
// one not asked for in the last two frames makes room for a new text and
// keeps its memory. The font is the caller's key (a handle that changes when
// the font does) together with the font itself.
class TextLayoutCache {
public:
    // Entries made ready in advance, so that a text first shown in play (a
    // pressed button's smaller label) finds memory waiting.
    static constexpr size_t kPrepared = 48;
    TextLayoutCache();
    // The layout LayoutText gives, valid until the next call of Get or NextFrame.
    const TextLayout& Get(uint64_t fontKey, const Font& font, std::string_view text, const TextStyle& style,
                          Rect rect);
    // Starts a frame: what was not asked for lately may be replaced from now on.
    void NextFrame() { ++frame_; }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        uint64_t fontKey = 0;
        const Font* font = nullptr;
        std::string text;
        TextStyle style;
        Rect rect;
        TextLayout layout;
        uint64_t lastUsed = 0;
    };
    std::vector<Entry> entries_;
    uint64_t frame_ = 2;
};

// The size LayoutText would give the block.
Vec2 MeasureText(const Font& font, std::string_view text, float sizePx, float lineSpacing = 1);

}  // namespace engine
