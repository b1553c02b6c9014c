// The web page's adaptive render scale against simulated GPUs: frame
// intervals made from the scale the governor picked, frame after frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/platform/render_scale.h"

namespace engine {
namespace {

// Milliseconds a frame takes at a scale (drawing pixels per CSS pixel).
using Gpu = std::function<double(double scale)>;

// A GPU whose fill work grows with the pixel count, shown at the display's
// refresh (frames end on a 60 Hz tick).
Gpu FillBound(double fixedMs, double msPerUnitScaleSquared) {
    return [=](double s) {
        double work = fixedMs + msPerUnitScaleSquared * s * s;
        return std::ceil(work / (1000.0 / 60) - 1e-9) * (1000.0 / 60);
    };
}

double PlayFrames(RenderScale& rs, const Gpu& gpu, int frames) {
    for (int i = 0; i < frames; ++i) rs.Frame(gpu(rs.scale()));
    return rs.scale();
}

struct RenderScaleCase {
    std::string name;
    double deviceRatio;
    Gpu gpu;
    double lowest, highest;  // where the scale must settle
};

class RenderScaleSettles : public ::testing::TestWithParam<RenderScaleCase> {};

TEST_P(RenderScaleSettles, WithinTheDevicesRatioAndTheFloor) {
    const RenderScaleCase& c = GetParam();
    RenderScale rs(c.deviceRatio);
    EXPECT_DOUBLE_EQ(rs.scale(), c.deviceRatio) << "starts at full size";
    double s = PlayFrames(rs, c.gpu, 60 * 30);
    EXPECT_GE(s, c.lowest);
    EXPECT_LE(s, c.highest);
    EXPECT_GE(s, std::min(0.75, c.deviceRatio) - 1e-9);
    EXPECT_LE(s, c.deviceRatio + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Gpus, RenderScaleSettles,
    ::testing::Values(
        // Software rendering of a phone-sized page: 9 frames per second at ratio 3.
        RenderScaleCase{"SlowGpuShrinksUntilFramesAreQuickEnough", 3, FillBound(8, 12), 0.75, 1.3},
        // So slow that even the floor is not enough: the floor holds.
        RenderScaleCase{"HopelessGpuStopsAtTheFloor", 3, FillBound(40, 40), 0.75, 0.75},
        RenderScaleCase{"FastGpuKeepsFullSize", 3, FillBound(2, 1), 3, 3},
        RenderScaleCase{"RatioOneShrinksOnlyToTheFloor", 1, FillBound(10, 40), 0.75, 0.75},
        // A display (or a power saver) that shows 30 frames a second whatever is drawn.
        RenderScaleCase{"CappedFrameRateIsNotMistakenForASlowGpu", 2, [](double) { return 1000.0 / 30; }, 2, 2}),
    [](const auto& p) { return p.param.name; });

TEST(RenderScale, GrowsBackWhenTheLoadGoes) {
    RenderScale rs(3);
    double shrunk = PlayFrames(rs, FillBound(8, 12), 60 * 10);
    ASSERT_LT(shrunk, 1.5);
    EXPECT_DOUBLE_EQ(PlayFrames(rs, FillBound(2, 1), 60 * 60), 3);
}

TEST(RenderScale, DoesNotSwingBetweenTwoSizes) {
    // Full size just misses the frame; a step down just makes it.
    RenderScale rs(2);
    Gpu gpu = [](double s) { return s > 1.9 ? 1000.0 / 30 : 1000.0 / 60; };
    PlayFrames(rs, gpu, 60 * 10);
    int changes = 0;
    for (int i = 0; i < 60 * 120; ++i) changes += rs.Frame(gpu(rs.scale())) ? 1 : 0;
    EXPECT_LE(changes, 12) << "two minutes of resizing back and forth";
}

TEST(RenderScale, PausesAndNewRatiosStartNothing) {
    RenderScale rs(2);
    for (int i = 0; i < 200; ++i) EXPECT_FALSE(rs.Frame(i % 2 ? 5000 : 16.7)) << "frame " << i;
    EXPECT_DOUBLE_EQ(rs.scale(), 2);
    PlayFrames(rs, FillBound(10, 30), 600);
    ASSERT_LT(rs.scale(), 2);
    rs.SetDeviceRatio(3);
    EXPECT_DOUBLE_EQ(rs.scale(), 3);
    EXPECT_FALSE(rs.Frame(0));
    EXPECT_FALSE(rs.Frame(-1));
}

}  // namespace
}  // namespace engine
