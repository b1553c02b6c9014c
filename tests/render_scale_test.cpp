// The web page's adaptive render scale against simulated GPUs: frame
// intervals made from the sizes the governor picked, frame after frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/render/render_scale.h"

namespace engine {
namespace {

// Milliseconds a frame takes with the scene and the drawing buffer at these
// sizes (pixels per CSS pixel).
using Gpu = std::function<double(double scene, double buffer)>;

// Frames end on a 60 Hz tick, as a display shows them.
double OnTicks(double workMs) { return std::ceil(workMs / (1000.0 / 60) - 1e-9) * (1000.0 / 60); }

// A GPU whose fill work grows with the scene's pixel count.
Gpu FillBound(double fixedMs, double msPerUnitScaleSquared) {
    return [=](double s, double) { return OnTicks(fixedMs + msPerUnitScaleSquared * s * s); };
}

// Software rendering, as headless Chromium's: no display ticks, and the
// full-size passes (the HUD, the scene's stretch, the page's compositing)
// cost as much as the scene or more.
Gpu Software(double fixedMs, double msPerBufferSquared, double msPerSceneSquared) {
    return [=](double s, double b) { return fixedMs + msPerBufferSquared * b * b + msPerSceneSquared * s * s; };
}

// The frame interval below which a frame rate is 30 a second or more, as the governor judges a window.
constexpr double kThirtyPerSecondMs = 33.8;

struct Played {
    double scene, buffer, lastMs;
};

Played PlayFrames(RenderScale& rs, const Gpu& gpu, int frames) {
    double ms = 0;
    for (int i = 0; i < frames; ++i) rs.Frame(ms = gpu(rs.scale(), rs.bufferScale()));
    return {rs.scale(), rs.bufferScale(), ms};
}

struct RenderScaleCase {
    std::string name;
    double deviceRatio;
    Gpu gpu;
    double lowest, highest;  // where the scene's scale must settle
    double buffer;           // and the buffer's
    bool holdsThirty;        // whether frames come 30 a second there
};

class RenderScaleSettles : public ::testing::TestWithParam<RenderScaleCase> {};

TEST_P(RenderScaleSettles, WithinTheDevicesRatioAndTheFloors) {
    const RenderScaleCase& c = GetParam();
    RenderScale rs(c.deviceRatio);
    EXPECT_DOUBLE_EQ(rs.scale(), c.deviceRatio) << "starts at full size";
    EXPECT_DOUBLE_EQ(rs.bufferScale(), c.deviceRatio);
    Played p = PlayFrames(rs, c.gpu, 60 * 30);
    EXPECT_GE(p.scene, c.lowest);
    EXPECT_LE(p.scene, c.highest);
    EXPECT_NEAR(p.buffer, c.buffer, 1e-9);
    EXPECT_GE(p.scene, std::min(0.75, c.deviceRatio) - 1e-9);
    EXPECT_LE(p.scene, p.buffer + 1e-9) << "the scene never has more pixels than the buffer it is drawn into";
    EXPECT_GE(p.buffer, std::min(2.0, c.deviceRatio) - 1e-9);
    EXPECT_LE(p.buffer, c.deviceRatio + 1e-9);
    if (c.holdsThirty)
        EXPECT_LE(p.lastMs, kThirtyPerSecondMs);
    else
        EXPECT_GT(p.lastMs, kThirtyPerSecondMs);
}

INSTANTIATE_TEST_SUITE_P(
    Gpus, RenderScaleSettles,
    ::testing::Values(
        // Software rendering of a phone-sized page: 9 frames per second at ratio 3.
        RenderScaleCase{"SlowGpuShrinksUntilFramesAreQuickEnough", 3, FillBound(8, 12), 0.75, 1.3, 3, true},
        // Most of the frame does not go with the scene's pixels: each shrink
        // buys a little, and it goes on shrinking until 30 a second are
        // reached, no further (26 + 1.5 s² ms is 33.8 ms at 2.28).
        RenderScaleCase{"MostlyFixedCostsStillShrinkToThirty", 3, Software(17, 1, 1.5), 1.8, 2.28, 3, true},
        // The scene at its floor is not enough: the buffer gives way too, to 2.
        RenderScaleCase{"FullSizePassesGiveWayOnceTheSceneIsAtItsFloor", 3, Software(22, 1.6, 1.5), 0.75, 0.75, 2, true},
        // At ratio 2 the buffer is already at its floor.
        RenderScaleCase{"RatioTwoKeepsItsBuffer", 2, Software(22, 4, 1.5), 0.75, 0.75, 2, false},
        // So slow that even the floors are not enough: the floors hold.
        RenderScaleCase{"HopelessGpuStopsAtTheFloors", 3, Software(40, 2, 40), 0.75, 0.75, 2, false},
        RenderScaleCase{"FastGpuKeepsFullSize", 3, FillBound(2, 1), 3, 3, 3, true},
        // Thirty a second at full size is enough: no shrinking for sixty.
        RenderScaleCase{"ThirtyPerSecondIsEnough", 3, FillBound(2, 3), 3, 3, 3, true},
        RenderScaleCase{"RatioOneShrinksOnlyToTheFloor", 1, FillBound(20, 40), 0.75, 0.75, 1, false},
        // A display (or a power saver) that shows 30 frames a second whatever is drawn.
        RenderScaleCase{"CappedFrameRateIsNotMistakenForASlowGpu", 2, [](double, double) { return 1000.0 / 30; }, 2, 2, 2,
             true},
        // One that shows 24: slower than the aim, but fewer pixels do not help, so it keeps them.
        RenderScaleCase{"LowerCapKeepsFullSize", 3, [](double, double) { return 1000.0 / 24; }, 3, 3, 3, false}),
    [](const auto& p) { return p.param.name; });

TEST(RenderScale, GrowsBackWhenTheLoadGoesTheBufferFirst) {
    RenderScale rs(3);
    Played shrunk = PlayFrames(rs, Software(22, 1.6, 1.5), 60 * 20);
    ASSERT_DOUBLE_EQ(shrunk.buffer, 2);
    ASSERT_DOUBLE_EQ(shrunk.scene, 0.75);
    Gpu fast = FillBound(2, 1);
    for (int i = 0; i < 60 * 60; ++i) {
        rs.Frame(fast(rs.scale(), rs.bufferScale()));
        if (rs.scale() > 0.75) {
            ASSERT_DOUBLE_EQ(rs.bufferScale(), 3) << "frame " << i;
        }
    }
    EXPECT_DOUBLE_EQ(rs.scale(), 3);
}

TEST(RenderScale, DoesNotSwingBetweenTwoSizes) {
    // Full size just misses the aim; a step down just makes it.
    RenderScale rs(2);
    Gpu gpu = [](double s, double) { return s > 1.9 ? 1000.0 / 20 : 1000.0 / 60; };
    PlayFrames(rs, gpu, 60 * 10);
    int changes = 0;
    for (int i = 0; i < 60 * 120; ++i) changes += rs.Frame(gpu(rs.scale(), rs.bufferScale())) ? 1 : 0;
    EXPECT_LE(changes, 12) << "two minutes of resizing back and forth";
}

TEST(RenderScale, ShrinksAgainAfterAHoldOnceFewerPixelsHelp) {
    // First frames are slow whatever the size (the page's own work, a busy
    // machine): shrinks are taken back. Then the GPU is what holds frames
    // back, though not much slower than before: the governor tries again.
    RenderScale rs(3);
    Played held = PlayFrames(rs, [](double, double) { return 45.0; }, 22 * 20);
    ASSERT_DOUBLE_EQ(held.scene, 3);
    Played p = PlayFrames(rs, Software(20, 0, 3), 30 * 60);
    EXPECT_LT(p.scene, 3);
    EXPECT_LE(p.lastMs, kThirtyPerSecondMs);
}

TEST(RenderScale, PausesAndNewRatiosStartNothing) {
    RenderScale rs(2);
    for (int i = 0; i < 200; ++i) EXPECT_FALSE(rs.Frame(i % 2 ? 5000 : 16.7)) << "frame " << i;
    EXPECT_DOUBLE_EQ(rs.scale(), 2);
    PlayFrames(rs, FillBound(10, 30), 600);
    ASSERT_LT(rs.scale(), 2);
    rs.SetDeviceRatio(3);
    EXPECT_DOUBLE_EQ(rs.scale(), 3);
    EXPECT_DOUBLE_EQ(rs.bufferScale(), 3);
    EXPECT_FALSE(rs.Frame(0));
    EXPECT_FALSE(rs.Frame(-1));
}

}  // namespace
}  // namespace engine
