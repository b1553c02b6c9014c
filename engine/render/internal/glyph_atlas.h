// Rasterised glyphs packed into one texture image, shelf by shelf, with a
// small white block that plain-colour 2D quads sample, so text and panels
// share one texture and batch together.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/render/render_types.h"

namespace engine::render_internal {

class GlyphAtlas {
public:
    struct Glyph {
        Rect uv;            // in the atlas, 0..1
        float left = 0;     // quad corners relative to the pen, baked pixels, y up
        float bottom = 0;
        float width = 0;
        float height = 0;
    };

    explicit GlyphAtlas(int size = 1024);

    // The glyph at a whole-pixel size, rasterised on first use; null when the
    // atlas is full (Grow or Reset and try again).
    const Glyph* Get(const Font& font, uint32_t fontKey, uint32_t codepoint, int sizePx);
    // Coordinates inside the white block.
    Vec2 WhiteUv() const;

    // Empties the atlas, keeping its size.
    void Reset();
    // Empties it at twice the size; false when it is already at the largest size.
    bool Grow();

    const Image& image() const { return image_; }
    bool dirty() const { return dirty_; }
    void MarkClean() { dirty_ = false; }
    int size() const { return image_.width; }

private:
    static constexpr int kMaxSize = 4096;
    static constexpr int kPadding = 1;

    std::unordered_map<uint64_t, Glyph> glyphs_;
    Image image_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    bool dirty_ = true;
};

}  // namespace engine::render_internal
