/*
 * Pixels are kept as RGBA bytes with the bottom row first, so decoded files are flipped on the way
 * in and a copy is flipped on the way out. Decoding first checks the size limits, then drops
 * leading empty PNG data chunks, runs stb_image and copies its buffer into the Image. Resampling
 * builds a chain of halved images when it needs levels, then samples one or two of them for each
 * output pixel. Reads clamp their coordinates and writes outside the picture are dropped, which
 * the averaging and filtering loops rely on at the borders.
 */
#include "engine/render/image.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/input_file.h"
#include "engine/core/one_line.h"
#include "engine/core/output_file.h"

// The decoder trips GCC's flow analysis once inlined into optimised builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb_image.h>
#pragma GCC diagnostic pop

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace engine {

namespace {
// Clamping comes before the scaling, so the rounded result fits a byte: 0.5 gives 127.5 and
// becomes 128, and 1.7 becomes 255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Maps any texel index into 0..n-1; n must be above zero, which Sample ensures by returning early
// for an empty image. The second modulo is there because % keeps the sign in C++: Repeat with i =
// -1 and n = 4 gives -1, then 3. Mirror repeats the edge texel: with n = 4, index 4 gives 3 and
// index -1 gives m = 7, then 0.
int WrapCoord(int i, int n, WrapMode wrap) {
    switch (wrap) {
        case WrapMode::Clamp: return std::clamp(i, 0, n - 1);
        case WrapMode::Repeat: return ((i % n) + n) % n;
        case WrapMode::Mirror: {
            int period = 2 * n;
            int m = ((i % period) + period) % period;
            return m < n ? m : period - 1 - m;
        }
    }
    return 0;
}
}  // namespace

Color32 ToColor32(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
Color ToColor(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

// Negative sizes become 0, giving an empty image. The buffer size is computed from the clamped
// members in size_t, so a large picture doesn't overflow int.
Image::Image(int w, int h, Color32 fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    pixels.resize(size_t(width) * height * 4);
    Fill(fill);
}

Color32 Image::GetPixel(int x, int y) const {
    // With no pixels the clamps below would get an upper bound under the lower one, and there
    // would be no byte to point at.
    if (Empty()) return {};
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Image::Fill(Color32 c) {
    // Runs over the buffer, not width and height, so an empty image needs no check.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        pixels[i] = c.r;
        pixels[i + 1] = c.g;
        pixels[i + 2] = c.b;
        pixels[i + 3] = c.a;
    }
}

void Image::FlipVertically() {
    size_t row = size_t(width) * 4;
    // The swaps index by width and height, so a buffer too short for them is left as it is.
    if (row == 0 || pixels.size() < row * size_t(height)) return;
    std::vector<uint8_t> tmp(row);
    // Half the rows are enough, as each step swaps a pair; with height 5 rows 0 and 4, then 1 and
    // 3 change places and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = &pixels[size_t(y) * row];
        uint8_t* b = &pixels[size_t(height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

Color Image::Sample(float u, float v, FilterMode filter, WrapMode wrap) const {
    if (Empty()) return Color::Clear();
    // Shifting by half a texel puts texel centres on whole numbers: with width 4, u = 0.375 gives
    // 1.0, exactly texel 1, while u = 0.5 gives 1.5, midway between texels 1 and 2.
    float fx = u * width - 0.5f, fy = v * height - 0.5f;
    if (filter == FilterMode::Point) {
        // Adding the half back makes this the floor of u * width, the texel that contains the
        // point.
        int x = WrapCoord(static_cast<int>(std::floor(fx + 0.5f)), width, wrap);
        int y = WrapCoord(static_cast<int>(std::floor(fy + 0.5f)), height, wrap);
        return ToColor(GetPixel(x, y));
    }
    // floor, not a plain cast, so that left of the first centre x0 is -1 and tx stays in 0..1; the
    // wrap mode then picks the neighbour.
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto at = [&](int x, int y) { return ToColor(GetPixel(WrapCoord(x, width, wrap), WrapCoord(y, height, wrap))); };
    Color bottom = Lerp(at(x0, y0), at(x0 + 1, y0), tx);
    Color top = Lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
    return Lerp(bottom, top, ty);
}

int MipCount(int width, int height) {
    // Halves the longer side until it reaches 1: 5 x 3 goes 5, 2, 1 and has 3 levels. A size of
    // zero still counts as one.
    int n = 1, s = std::max(width, height);
    while (s > 1) {
        s >>= 1;
        ++n;
    }
    return n;
}

Image Downsample(const Image& src) {
    Image out(std::max(src.width / 2, 1), std::max(src.height / 2, 1));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    // On a side of length 1 the second read clamps back to the same texel, so it
                    // is counted twice. On an odd side the last column or row is not read: width 5
                    // gives 2 texels made from columns 0 to 3.
                    Color32 c = src.GetPixel(x * 2 + dx, y * 2 + dy);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                    sum[3] += c.a;
                }
            // Adding 2 before the division rounds to nearest: a sum of 7 gives 2, not 1.
            out.SetPixel(x, y, {uint8_t((sum[0] + 2) / 4), uint8_t((sum[1] + 2) / 4), uint8_t((sum[2] + 2) / 4),
                                uint8_t((sum[3] + 2) / 4)});
        }
    return out;
}

Image Resample(const Image& src, int width, int height, FilterMode filter, WrapMode wrap, bool mipmaps) {
    Image out(width, height);
    if (src.Empty() || out.Empty()) return out;
    // With mipmaps the level of detail picks the levels as the GPU would:
    // trilinear blends the two around the minification, point and bilinear
    // read the nearest one.
    const Image* lo = &src;
    const Image* hi = nullptr;
    float blend = 0;
    std::vector<Image> chain;
    if (filter == FilterMode::Trilinear || mipmaps) {
        // The axis that shrinks most picks the level. Going from 300 x 100 to 100 x 100 the ratio
        // is 3 and lod about 1.58: trilinear blends levels 1 and 2, the other filters read level
        // 2.
        float ratio = std::max(float(src.width) / width, float(src.height) / height);
        float lod = ratio > 1 ? std::log2(ratio) : 0.0f;
        int levels = MipCount(src.width, src.height);
        // The ratio can point past the smallest level: 5 x 5 into 1 x 1 gives about 2.32, but the
        // last level is 2.
        lod = std::min(lod, float(levels - 1));
        int base = static_cast<int>(std::floor(lod));
        blend = lod - base;
        if (filter != FilterMode::Trilinear) {
            base = std::min(static_cast<int>(std::floor(lod + 0.5f)), levels - 1);
            // A zero blend keeps the next level out of the result for point and bilinear.
            blend = 0;
        }
        chain.reserve(size_t(base) + 2);
        chain.push_back(src);
        // Makes one level beyond base for the blend, unless base is already the last. The pointers
        // are taken only afterwards, as a growing vector may move its images.
        for (int i = 0; i < base + 1 && i + 1 < levels; ++i) chain.push_back(Downsample(chain.back()));
        lo = &chain[size_t(base)];
        hi = size_t(base) + 1 < chain.size() ? &chain[size_t(base) + 1] : nullptr;
    }
    FilterMode levelFilter = filter == FilterMode::Point ? FilterMode::Point : FilterMode::Bilinear;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Samples at the centre of each output pixel, so at equal size each one falls on a
            // source texel's centre.
            float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
            Color c = lo->Sample(u, v, levelFilter, wrap);
            if (hi && blend > 0) c = Lerp(c, hi->Sample(u, v, levelFilter, wrap), blend);
            out.SetPixel(x, y, ToColor32(c));
        }
    return out;
}

namespace {

// Big-endian, as PNG stores its numbers; the casts come first because a byte of 128 or more
// shifted by 24 doesn't fit an int.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A PNG whose image data begins with empty chunks, without them: the decoder
// copies a first empty chunk into a buffer it has not made yet. Empty chunks
// carry nothing, so the picture is the same. Empty when there is nothing to drop.
std::vector<uint8_t> WithoutLeadingEmptyData(const uint8_t* data, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) return {};
    std::vector<std::pair<size_t, size_t>> drop;  // byte ranges of the empty chunks
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12 bytes
    // besides its data. The condition also keeps the subtraction below from wrapping.
    for (size_t at = 8; at + 12 <= size;) {
        const uint32_t length = Be32(data + at);
        // A chunk that claims more than is left ends the scan; the decoder gets to judge the rest.
        if (length > size - at - 12) break;
        const bool imageData = std::memcmp(data + at + 4, "IDAT", 4) == 0;
        if (imageData && length > 0) break;
        if (imageData) drop.emplace_back(at, at + 12);
        at += 12 + size_t(length);
    }
    if (drop.empty()) return {};
    std::vector<uint8_t> out;
    size_t from = 0;
    // Copies what lies between the dropped ranges, which are in file order; the insert after the
    // loop adds the tail.
    for (auto [begin, end] : drop) {
        out.insert(out.end(), data + from, data + begin);
        from = end;
    }
    out.insert(out.end(), data + from, data + size);
    return out;
}

}  // namespace

// On failure `out` is left untouched, since it is written only after the last check. `error` may
// be null.
bool DecodeImage(const uint8_t* data, size_t size, Image& out, std::string* error) {
    int w = 0, h = 0, channels = 0;
    // The size comes from the header, so a small file can't make a huge picture.
    if (size > kImageFileLimit) {
        if (error) *error = "the image is " + std::to_string(size) + " bytes, over the limit of " +
                            std::to_string(kImageFileLimit);
        return false;
    }
    // The product is taken in 64 bits, since two int sides can overflow an int. When the header
    // can't be read the load below fails too and supplies the reason.
    if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) &&
        static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kImagePixelLimit) {
        if (error) *error = "the image is " + std::to_string(w) + " x " + std::to_string(h) +
                            " pixels, over the limit of " + std::to_string(kImagePixelLimit) + " pixels";
        return false;
    }
    // Must live until the load is done, because `data` may point into it.
    const std::vector<uint8_t> trimmed = WithoutLeadingEmptyData(data, size);
    if (!trimmed.empty()) {
        data = trimmed.data();
        size = trimmed.size();
    }
    // The last argument asks for four channels whatever the file holds; `channels` receives the
    // file's own count.
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) {
        if (error) {
            // The decoder's reason, on one line and never empty (some inputs leave it a bare line break).
            std::string_view why = stbi_failure_reason() ? stbi_failure_reason() : "";
            while (!why.empty() && std::isspace(static_cast<unsigned char>(why.back()))) why.remove_suffix(1);
            while (!why.empty() && std::isspace(static_cast<unsigned char>(why.front()))) why.remove_prefix(1);
            *error = "cannot decode image: " + (why.empty() ? std::string("corrupt data") : OneLine(why));
        }
        return false;
    }
    if (w <= 0 || h <= 0) {
        // The decoder hands back a picture of no pixels for some headers.
        stbi_image_free(pixels);
        if (error) *error = "the image is " + std::to_string(w) + " x " + std::to_string(h) + " pixels: no picture";
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.assign(pixels, pixels + size_t(w) * h * 4);
    stbi_image_free(pixels);
    out.FlipVertically();  // files store the top row first
    return true;
}

bool LoadImageFile(const std::string& path, Image& out, std::string* error) {
    InputFile file(path, kImageFileLimit);
    std::vector<uint8_t> bytes = file.ReadAll();
    if (!file.problem().empty()) {
        if (error) *error = path + ": " + file.problem();
        return false;
    }
    std::string why;
    // The reason goes into a local string first, so the path can be put in front of it.
    if (!DecodeImage(bytes.data(), bytes.size(), out, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}

bool SavePng(const std::string& path, const Image& image, std::string* error) {
    if (image.Empty()) {
        if (error) *error = path + ": nothing to write (empty image)";
        return false;
    }
    // PNG rows go top first; ours are bottom first.
    Image topDown = image;
    topDown.FlipVertically();
    // Encoded in memory, so a failed write (a full disk) is seen and reported.
    std::string png;
    // Captures nothing, so it converts to the plain function pointer the encoder takes; the string
    // travels through `context`.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    // The last argument is the distance between rows in bytes; ours have no padding.
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, topDown.pixels.data(), image.width * 4)) {
        if (error) *error = path + ": cannot encode the PNG image";
        return false;
    }
    return WriteOutputFile(path, png, error);
}

}  // namespace engine
