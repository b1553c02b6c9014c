#include "engine/render/internal/glyph_atlas.h"

#include <algorithm>

namespace engine::render_internal {

namespace {
constexpr int kWhiteBlock = 4;

uint64_t GlyphKey(uint32_t fontKey, uint32_t codepoint, int sizePx) {
    return (uint64_t(fontKey & 0xFFFF) << 48) | (uint64_t(sizePx & 0xFFFF) << 32) | codepoint;
}
}  // namespace

int GlyphAtlas::BakedSize(float sizePx) { return sizePx <= 32 ? 32 : 64; }

SdfParams GlyphAtlas::SdfFor(int bakedSize) {
    SdfParams p;
    p.padding = std::max(2, bakedSize * 3 / 16);
    // The whole byte range spans the padding either side of the edge.
    p.valuePerPixel = 127.0f / float(p.padding);
    return p;
}

float GlyphAtlas::EdgeAlpha(const Glyph& glyph, float scale, float growPx) {
    const float grownBaked = scale > 0 ? std::max(growPx, 0.0f) / scale : 0;
    // The rasteriser truncates each value to a whole step: on average the
    // stored field is half a step low, so the outline lies half a step down.
    const float value = float(SdfParams::kSdfEdgeValue) - 0.5f - grownBaked * glyph.sdf.valuePerPixel;
    return std::max(value, 1.0f) / 255.0f;
}

GlyphAtlas::GlyphAtlas(int size) {
    image_ = Image(size, size);
    // Room for the largest field (a 64-pixel glyph and its padding) and for
    // the lookups of a full atlas, so a glyph first drawn in play asks the
    // heap for nothing.
    field_.coverage.reserve(128 * 128);
    glyphs_.reserve(kTableRoom);
    entries_.free.reserve(kTableRoom);
    for (uint64_t k = 0; k < kTableRoom; ++k) glyphs_.emplace(k, Glyph{});
    Reset();
}

void GlyphAtlas::Reset() {
    glyphs_.clear();
    image_.Fill({255, 255, 255, 0});
    for (int y = 0; y < kWhiteBlock; ++y)
        for (int x = 0; x < kWhiteBlock; ++x) image_.SetPixel(x, y, {255, 255, 255, 255});
    shelfX_ = kWhiteBlock + kPadding;
    shelfY_ = 0;
    shelfHeight_ = kWhiteBlock;
    dirty_ = true;
}

bool GlyphAtlas::Grow() {
    if (image_.width >= kMaxSize) return false;
    image_ = Image(image_.width * 2, image_.height * 2);
    Reset();
    return true;
}

Vec2 GlyphAtlas::WhiteUv() const {
    float c = kWhiteBlock * 0.5f / float(image_.width);
    return {c, c};
}

const GlyphAtlas::Glyph* GlyphAtlas::Get(const Font& font, uint32_t fontKey, uint32_t codepoint, float sizePx) {
    const int baked = BakedSize(sizePx);
    uint64_t key = GlyphKey(fontKey, codepoint, baked);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return &it->second;

    const SdfParams sdf = SdfFor(baked);
    font.RasterizeSdf(codepoint, float(baked), sdf, field_);
    const GlyphBitmap& bmp = field_;
    Glyph g;
    g.bakedSize = float(baked);
    g.sdf = sdf;
    g.left = float(bmp.left);
    g.bottom = float(bmp.top - bmp.height);
    g.width = float(bmp.width);
    g.height = float(bmp.height);
    if (bmp.width > 0 && bmp.height > 0) {
        int size = image_.width;
        if (bmp.width + kPadding > size || bmp.height + kPadding > size) return nullptr;
        if (shelfX_ + bmp.width + kPadding > size) {
            shelfY_ += shelfHeight_ + kPadding;
            shelfX_ = 0;
            shelfHeight_ = 0;
        }
        if (shelfY_ + bmp.height + kPadding > size) return nullptr;
        int ax = shelfX_, ay = shelfY_;
        // Bitmap rows run top first; atlas rows bottom first.
        for (int r = 0; r < bmp.height; ++r)
            for (int c = 0; c < bmp.width; ++c)
                image_.SetPixel(ax + c, ay + bmp.height - 1 - r, {255, 255, 255, bmp.coverage[size_t(r) * bmp.width + c]});
        shelfX_ += bmp.width + kPadding;
        shelfHeight_ = std::max(shelfHeight_, bmp.height);
        float s = float(size);
        g.uv = {ax / s, ay / s, bmp.width / s, bmp.height / s};
        dirty_ = true;
    }
    return &glyphs_.emplace(key, g).first->second;
}

}  // namespace engine::render_internal
