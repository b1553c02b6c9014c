// CPU pixels: 8-bit RGBA images, PNG files, and the CPU resampling that
// stands in for a GPU blit when there is no graphics context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/input_file.h"
#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine {

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color32&) const = default;
};

Color32 ToColor32(Color c);  // clamps to 0..1, rounds to nearest
Color ToColor(Color32 c);

// Row 0 is the bottom row, like GL textures and the screen (origin bottom-left).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, RGBA

    Image() = default;
    Image(int w, int h, Color32 fill = {});

    bool Empty() const { return width <= 0 || height <= 0; }
    // Out-of-range coordinates are clamped to the edge.
    Color32 GetPixel(int x, int y) const;
    // Out-of-range writes are ignored.
    void SetPixel(int x, int y, Color32 c);
    void Fill(Color32 c);
    // Reverses the row order (top-down <-> bottom-up).
    void FlipVertically();
    // Colour at texture coordinates (0..1, origin bottom-left) with texel
    // centres at half-integers, as a GPU samples level 0.
    Color Sample(float u, float v, FilterMode filter, WrapMode wrap) const;
};

// Half-size image by 2x2 averaging (one level of a mip chain); odd sizes round down, never below 1.
Image Downsample(const Image& src);
// Number of levels of a full mip chain for this size.
int MipCount(int width, int height);

// Draws `src` over the whole of a width x height image, as a GPU blit with the
// given filter would: without mipmaps point or bilinear from level 0; with
// them point or bilinear from the nearest level; trilinear blending the two
// mip levels nearest to the minification.
Image Resample(const Image& src, int width, int height, FilterMode filter, WrapMode wrap = WrapMode::Clamp,
              bool mipmaps = false);

// Largest image read: the file in bytes, and the picture in pixels (4096 x
// 4096, 64 MiB decoded; the shipped pictures are far smaller). A picture
// past either is refused before it is decoded.
inline constexpr uint64_t kImageFileLimit = 32 * kMiB;
inline constexpr uint64_t kImagePixelLimit = 4096ull * 4096ull;

// PNG (and the other formats the decoder knows) into RGBA8, bottom row first.
// On failure returns false and sets *error to a line naming the file and the cause.
bool LoadImageFile(const std::string& path, Image& out, std::string* error);
bool DecodeImage(const uint8_t* data, size_t size, Image& out, std::string* error);
bool SavePng(const std::string& path, const Image& image, std::string* error);

}  // namespace engine
