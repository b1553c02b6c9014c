// TrueType fonts: metrics and glyph rasterisation (no GPU involved).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Vertical metrics in pixels for one font size; y up, so descent is negative.
struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float lineGap = 0;
    float lineHeight = 0;  // ascent - descent + lineGap: baseline to baseline
};

// A glyph's coverage (or distance field), top row first, with its placement
// relative to the pen on the baseline: the bitmap's top-left corner sits at
// (pen.x + left, pen.y + top), y up.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<uint8_t> coverage;  // width * height, 0..255
};

// How a signed-distance glyph encodes distance: the outline itself is
// kSdfEdgeValue, and each pixel of distance outwards lowers the value by
// `valuePerPixel` (inwards raises it); the bitmap reaches `padding` pixels past
// the outline on every side, so shapes can grow that far (outlines) and still
// come out whole.
struct SdfParams {
    static constexpr int kSdfEdgeValue = 128;
    int padding = 8;
    float valuePerPixel = 16;
};

// Largest font file read, in bytes (the system's fonts with many scripts reach about 20 MiB).
inline constexpr uint64_t kFontFileLimit = 32ull << 20;

class Font {
public:
    // On failure returns null and sets *error to a line naming the file and the cause.
    static std::unique_ptr<Font> Load(const std::string& path, std::string* error);
    static std::unique_ptr<Font> FromBytes(std::vector<uint8_t> bytes, std::string name, std::string* error);
    ~Font();

    const std::string& name() const;

    // Sizes are the em size in pixels.
    FontMetrics Metrics(float sizePx) const;
    float Advance(uint32_t codepoint, float sizePx) const;
    float Kerning(uint32_t left, uint32_t right, float sizePx) const;
    bool HasGlyph(uint32_t codepoint) const;
    // Glyphs the font lacks come out as its "missing glyph" box.
    GlyphBitmap Rasterize(uint32_t codepoint, float sizePx) const;
    // The glyph as a signed distance field at `sizePx` (see SdfParams); empty
    // for glyphs without a shape (a space).
    GlyphBitmap RasterizeSdf(uint32_t codepoint, float sizePx, const SdfParams& params) const;
    // The same into `into`, whose memory is reused (its old contents go).
    void RasterizeSdf(uint32_t codepoint, float sizePx, const SdfParams& params, GlyphBitmap& into) const;

private:
    Font();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The bundled system fonts, regular or bold.
std::string DefaultFontPath(bool bold);

}  // namespace engine
