// Text drawn by the GPU, at a phone's 1x and 3x pixel density, against the
// glyph's own outline: the left edge of a large "O" (every slope from upright
// to nearly flat) and of its outline, row by row, must follow the exact shape
// within a fraction of a pixel, so no stair step reaches a pixel. The exact
// shape is the font's outline rasterised eight times finer. Skipped where no
// offscreen GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/render/font.h"
#include "engine/render/render_device.h"

namespace engine {
namespace {

constexpr int kSize = 320;
constexpr int kFine = 8;  // the reference's pixels to one screen pixel

struct EdgeCase {
    const char* what;
    float sizePx;  // em size on the screen
    float growPx;  // 0: the glyph itself; else its outline this wide
};

// The text shows a distance field baked at 32 or 64 pixels: 60 draws it a
// little below the baked size (1x), 180 three times as large (3x).
const EdgeCase kEdgeCases[] = {
    {"1x fill", 60, 0},
    {"1x outline", 60, 6},
    {"3x fill", 180, 0},
    {"3x outline", 180, 18},
};

class RenderTextGpuTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        PlatformConfig config;
        config.width = kSize;
        config.height = kSize;
        config.preferGles = GetParam();
        platform_ = CreateHeadlessPlatform(config);
        if (platform_->Graphics() == GraphicsApi::None) GTEST_SKIP() << platform_->GraphicsError();
        device_ = std::make_unique<RenderDevice>(RenderContextOf(*platform_), RenderOptions{512});
        ASSERT_TRUE(device_->HasGpu()) << device_->GpuError();
        std::string error;
        font_ = Font::Load(DefaultFontPath(false), &error);
        if (!font_) GTEST_SKIP() << error;
    }
    void TearDown() override {
        device_.reset();
        platform_.reset();
    }

    // White "O" on black with its pen at `pen` (pixels, y up): its coverage
    // per pixel, 0..1.
    std::vector<float> Draw(const EdgeCase& c, Vec2 pen) {
        DrawList list;
        list.width = kSize;
        list.height = kSize;
        CameraDesc cam;
        cam.clearColor = {0, 0, 0, 1};
        cam.main = true;
        list.cameras.push_back(cam);
        UiText t;
        t.text = "O";
        t.style.sizePx = c.sizePx;
        t.growPx = c.growPx;
        // Left and top aligned: the pen lands on the rect's left end, one
        // ascent below its top.
        const float ascent = font_->Metrics(c.sizePx).ascent;
        t.rect = {pen.x, 0, float(kSize), pen.y + ascent};
        t.color = {1, 1, 1, 1};
        list.AddText(t);
        device_->Submit(list);
        Image img;
        std::string error;
        EXPECT_TRUE(device_->ReadFramePixels(img, &error)) << error;
        std::vector<float> out(size_t(kSize) * kSize);
        for (int y = 0; y < kSize && img.width == kSize; ++y)
            for (int x = 0; x < kSize; ++x) out[size_t(y) * kSize + x] = img.GetPixel(x, y).r / 255.0f;
        return out;
    }

    std::unique_ptr<Platform> platform_;
    std::unique_ptr<RenderDevice> device_;
    std::unique_ptr<Font> font_;
};

// Where a row's coverage first crosses one half, in pixels from the left
// (pixel centres at x + 0.5); none when it never does.
std::optional<float> LeftCrossing(const float* row, int width) {
    for (int x = 1; x < width; ++x)
        if (row[x] >= 0.5f && row[x - 1] < 0.5f) return float(x) - 0.5f + (0.5f - row[x - 1]) / (row[x] - row[x - 1]);
    return std::nullopt;
}

TEST_P(RenderTextGpuTest, GlyphEdgesFollowTheOutlineAtOneAndThreeTimesDensity) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.what);
        const Vec2 pen{60, 60};
        std::vector<float> shown = Draw(c, pen);

        // The exact shape: the glyph eight times finer, its left end per fine row.
        GlyphBitmap fine = font_->Rasterize('O', c.sizePx * kFine);
        ASSERT_GT(fine.width, 0);
        struct FineRow {
            float y;     // screen pixels, y up (the row's centre)
            float left;  // screen pixels
        };
        std::vector<FineRow> rows;
        for (int j = 0; j < fine.height; ++j) {
            // One empty pixel in front, so a row starting inside still crosses.
            std::vector<float> r(size_t(fine.width) + 1, 0.0f);
            for (int i = 0; i < fine.width; ++i) r[size_t(i) + 1] = fine.coverage[size_t(j) * fine.width + i] / 255.0f;
            std::optional<float> x = LeftCrossing(r.data(), fine.width + 1);
            if (!x) continue;
            rows.push_back({pen.y + (float(fine.top - j) - 0.5f) / kFine, pen.x + (float(fine.left) + *x - 1) / kFine});
        }
        ASSERT_FALSE(rows.empty());
        const float top = rows.front().y, bottom = rows.back().y;
        // The left end of the shape grown by `grow`, at height y.
        auto exactLeft = [&](float y) -> std::optional<float> {
            std::optional<float> best;
            for (const FineRow& r : rows) {
                float dy = std::fabs(r.y - y);
                if (dy > c.growPx + 0.5f / kFine) continue;
                float reach = c.growPx > 0 ? std::sqrt(std::max(c.growPx * c.growPx - dy * dy, 0.0f)) : 0.0f;
                if (c.growPx == 0 && dy > 0.5f / kFine) continue;
                float x = r.left - reach;
                if (!best || x < *best) best = x;
            }
            return best;
        };

        // Rows across the middle of the "O" (its top and bottom are nearly
        // flat, where a row's crossing says little about the edge).
        const float mid = (top + bottom) * 0.5f, half = (top - bottom) * 0.5f + c.growPx;
        float worst = 0;
        int compared = 0;
        for (int y = 0; y < kSize; ++y) {
            const float yc = float(y) + 0.5f;
            if (std::fabs(yc - mid) > half * 0.8f) continue;
            std::optional<float> want = exactLeft(yc);
            std::optional<float> got = LeftCrossing(&shown[size_t(y) * kSize], kSize);
            ASSERT_TRUE(want.has_value()) << "row " << y;
            ASSERT_TRUE(got.has_value()) << "row " << y << ": nothing drawn";
            worst = std::max(worst, std::fabs(*got - *want));
            ++compared;
        }
        EXPECT_GT(compared, int(c.sizePx * 0.4f));
        // Drawn from distance fields it stays within 0.45 pixel; an outline
        // made of eight shifted copies of the text strays 1.4 pixels at 3x
        // (18 x (1 - cos 22.5 degrees) between two copies).
        EXPECT_LT(worst, 0.6f) << "the drawn edge strays from the outline";
    }
}

INSTANTIATE_TEST_SUITE_P(Api, RenderTextGpuTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "GLES30" : "OpenGL33"; });

}  // namespace
}  // namespace engine
