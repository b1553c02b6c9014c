// Texture rescaling, on the CPU (no graphics context) and, where an offscreen
// context can be made, on the GPU, which must agree.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/platform/platform.h"
#include "engine/render/render_service.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture.h"
#include "utils/my.h"

using engine::Color32;
using engine::FilterMode;
using engine::Image;
using engine::RenderTexture;
using engine::Texture2D;

namespace {

// Builds a one-row image with a pixel for each value, from x = 0 up. Equal channels keep the
// colour grey under filtering, and alpha is 255 throughout, so blending texels leaves it at 255.
Image Row(std::initializer_list<uint8_t> greys) {
    Image img(int(greys.size()), 1);
    int x = 0;
    for (uint8_t g : greys) img.SetPixel(x++, 0, {g, g, g, 255});
    return img;
}

// Red, green along the bottom row; blue, white above.
Image TextureQuadrants() {
    // Each texel has its own colour, so a result that is mirrored, flipped or has its axes swapped
    // differs from the expected image.
    Image img(2, 2);
    img.SetPixel(0, 0, {255, 0, 0, 255});
    img.SetPixel(1, 0, {0, 255, 0, 255});
    img.SetPixel(0, 1, {0, 0, 255, 255});
    img.SetPixel(1, 1, {255, 255, 255, 255});
    return img;
}

// One entry of the table that the CPU and GPU suites share. TextureCases() fills it by position,
// so reordering the fields means reordering the initialisers too.
struct TextureScaleCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    Image source;
    engine::WrapMode wrap;
    int width, height;
    FilterMode mode;
    Image expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its reports,
// instead of dumping the struct's bytes.
void PrintTo(const TextureScaleCase& c, std::ostream* os) { *os << c.name; }

Image Upscaled(const Image& src, int factor) {
    Image out(src.width * factor, src.height * factor);
    // Integer division sends each factor x factor block to one source texel: with factor 2, x = 0
    // and 1 read texel 0, x = 2 and 3 read texel 1. The expected image is thus made without the
    // code under test.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.SetPixel(x, y, src.GetPixel(x / factor, y / factor));
    return out;
}

std::vector<TextureScaleCase> TextureCases() {
    using engine::WrapMode;
    // In the blend case the four pixel centres land at -0.25, 0.25, 0.75 and 1.25 in texel units.
    // Clamp holds the outer two at 0 and 255, where Repeat would mix in the opposite edge; the
    // inner two give 63.75 and 191.25, rounded to 64 and 191. The shrink cases average 0, 0, 0 and
    // 255 to 63.75, hence 64.
    return {
        {"PointUpscaleRepeatsTexels", TextureQuadrants(), WrapMode::Repeat, 4, 4, FilterMode::Point,
         Upscaled(TextureQuadrants(), 2)},
        {"SameSizeCopies", TextureQuadrants(), WrapMode::Repeat, 2, 2, FilterMode::Point, TextureQuadrants()},
        // Texel centres of the result fall a quarter and three quarters between the two texels.
        {"BilinearBlendsNeighbours", Row({0, 255}), WrapMode::Clamp, 4, 1, FilterMode::Bilinear, Row({0, 64, 191, 255})},
        // Shrinking four texels to one pixel is level of detail 2: a texture with
        // mipmaps is read from its 1 x 1 mip level (the average of all four) by
        // every filter, as a GPU samples it; without mip levels the middle texels
        // (both black) would show.
        {"PointShrinkReadsTheNearestMipLevel", Row({0, 0, 0, 255}), WrapMode::Clamp, 1, 1, FilterMode::Point, Row({64})},
        {"BilinearShrinkReadsTheNearestMipLevel", Row({0, 0, 0, 255}), WrapMode::Clamp, 1, 1, FilterMode::Bilinear,
         Row({64})},
        {"TrilinearShrinkAveragesThroughMips", Row({0, 0, 0, 255}), WrapMode::Clamp, 1, 1, FilterMode::Trilinear,
         Row({64})},
    };
}

bool Near(const Image& a, const Image& b, int tolerance, std::string* where) {
    // The sizes must match before the loop, because coordinates taken from `a` are also used to
    // read `b`.
    if (a.width != b.width || a.height != b.height) {
        *where = "size " + std::to_string(a.width) + "x" + std::to_string(a.height);
        return false;
    }
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // Stops at the first pixel with a channel further apart than `tolerance`, scanning
            // from row 0 up. `where` is written only on a mismatch, so it stays as the caller left
            // it when the images agree.
            Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.b - q.b) > tolerance ||
                std::abs(p.a - q.a) > tolerance) {
                *where = "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p.r) + " " +
                         std::to_string(p.g) + " " + std::to_string(p.b) + " " + std::to_string(p.a) + " vs " +
                         std::to_string(q.r) + " " + std::to_string(q.g) + " " + std::to_string(q.b) + " " +
                         std::to_string(q.a);
                return false;
            }
        }
    return true;
}

// Runs one table entry through My::TextureScale for both suites. The source texture is a local
// that dies on return, so the checks made on the result also depend on its pixels being
// independent of the source.
std::unique_ptr<Texture2D> Scale(const TextureScaleCase& c) {
    Texture2D src(c.source);
    src.wrapMode = c.wrap;
    auto out = My::TextureScale(&src, c.width, c.height, c.mode);
    // An EXPECT and not an ASSERT, since the fatal form returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(src.filterMode, c.mode);  // the caller's texture keeps the mode
    return out;
}

// GoogleTest builds a new fixture object for each case, so each one runs with its own Engine.
class UtilsTextureScale : public ::testing::TestWithParam<TextureScaleCase> {
protected:
    engine::Engine eng_;  // its render device has no GPU
};

TEST_P(UtilsTextureScale, HeadlessDrawsWithTheFilterOnTheCpu) {
    // Stops the case if a GPU is present, because the CPU path would then not be the one measured.
    ASSERT_FALSE(engine::RenderService::Device().HasGpu());
    std::unique_ptr<Texture2D> out = Scale(GetParam());
    // Fatal, because the lines below dereference `out`.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), GetParam().width);
    EXPECT_EQ(out->height(), GetParam().height);
    EXPECT_TRUE(out->mipmaps());
    std::string where;
    // A tolerance of 1 lets a channel round either way: 63.75 may come out as 63 or 64.
    EXPECT_TRUE(Near(out->image(), GetParam().expected, 1, &where)) << where;
}

// The lambda puts the case's name where an index would stand, as in
// TextureCases/UtilsTextureScale.HeadlessDrawsWithTheFilterOnTheCpu/SameSizeCopies.
INSTANTIATE_TEST_SUITE_P(TextureCases, UtilsTextureScale, ::testing::ValuesIn(TextureCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(UtilsTextureScaleTarget, TheCallersActiveTargetComesBack) {
    engine::Engine eng;  // no GPU
    RenderTexture mine(8, 8);
    // A target other than null is made active first, so that code which merely reset the active
    // target to null would fail the check below.
    RenderTexture::SetActive(&mine);
    Texture2D src(TextureQuadrants());
    auto out = My::TextureScale(&src, 3, 5);
    EXPECT_EQ(RenderTexture::active(), &mine);
    EXPECT_NE(out.get(), &src);
    EXPECT_EQ(src.filterMode, FilterMode::Trilinear);  // the default mode
    // The active target is static state that outlives this test. It is cleared before `mine` goes
    // out of scope, so no dangling pointer remains and later tests that expect null still hold.
    RenderTexture::SetActive(nullptr);
}

TEST(UtilsTextureScaleErrors, BadArgumentsAreRefusedBeforeAnyDrawing) {
    Texture2D src(TextureQuadrants());
    Texture2D empty;
    struct Case {
        Texture2D* src;
        int width, height;
    };
    // Each entry breaks one rule alone: null source, empty source, zero width, negative height. No
    // Engine is created here, so the refusal has to come before a render device is needed.
    for (Case c : {Case{nullptr, 2, 2}, Case{&empty, 2, 2}, Case{&src, 0, 2}, Case{&src, 2, -1}}) {
        EXPECT_THROW(My::TextureScale(c.src, c.width, c.height), std::invalid_argument);
        EXPECT_EQ(RenderTexture::active(), nullptr);
    }
    // The call's default mode is Trilinear, so finding Bilinear shows that the throw came before
    // the filter was set.
    EXPECT_EQ(src.filterMode, FilterMode::Bilinear);  // untouched
}

class UtilsTextureScaleGpu : public ::testing::TestWithParam<TextureScaleCase> {
protected:
    void SetUp() override {
        engine::PlatformConfig config;
        config.width = 16;
        config.height = 16;
        platform_ = engine::CreateHeadlessPlatform(config);
        // A skip returns from SetUp and the test body does not run, but GoogleTest still calls
        // TearDown.
        if (platform_->Graphics() == engine::GraphicsApi::None) GTEST_SKIP() << platform_->GraphicsError();
        engine::RenderService::Start(engine::RenderContextOf(*platform_));
        ASSERT_TRUE(engine::RenderService::Device().HasGpu()) << engine::RenderService::Device().GpuError();
    }
    void TearDown() override {
        // The device was started on the platform's context, so it is shut down while the platform
        // still exists.
        engine::RenderService::Shutdown();
        platform_.reset();
    }
    engine::Engine eng_;
    std::unique_ptr<engine::Platform> platform_;
};

TEST_P(UtilsTextureScaleGpu, TheRenderTargetGivesWhatTheCpuGives) {
    std::unique_ptr<Texture2D> out = Scale(GetParam());
    std::string where;
    // One step wider than the CPU suite's tolerance, leaving room for the GPU's own filtering and
    // rounding precision.
    EXPECT_TRUE(Near(out->image(), GetParam().expected, 2, &where)) << where;
}

// Uses the same table as the CPU suite. With both within 1 and 2 of the same image, their channels
// differ by at most 3.
INSTANTIATE_TEST_SUITE_P(TextureCases, UtilsTextureScaleGpu, ::testing::ValuesIn(TextureCases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
