// The runner: the frame time it hands the engine, when a run ends and what
// it does then, a frame that throws, and the platform's services it installs.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/analytics.h"
#include "engine/core/haptics.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/platform/runner.h"
#include "engine/render/render_module.h"
#include "support/device_platform.h"

namespace engine {
namespace {

using testing_support::DevicePlatform;

class PlatformRunnerTest : public ::testing::Test {
protected:
    // Each runner makes a fresh engine: its clock and input start clean.
    void TearDown() override { runner_.reset(); }
    // Starts a runner on a DevicePlatform set up by `setup`.
    Runner& Start(RunConfig config = {}, const std::function<void(DevicePlatform&)>& setup = {}) {
        config.assetRoot = CRUSH_SOURCE_DIR "/assets";
        runner_ = std::make_unique<Runner>(config);
        EXPECT_EQ(runner_->Start([&] {
            auto p = std::make_unique<DevicePlatform>(320, 480);
            platform_ = p.get();
            if (setup) setup(*p);
            return p;
        }),
                  0);
        runner_->onLeave = [this] { ++leaves_; };
        return *runner_;
    }
    std::unique_ptr<Runner> runner_;
    DevicePlatform* platform_ = nullptr;
    int leaves_ = 0;
};

TEST_F(PlatformRunnerTest, FrameTimeIsFixedThePlatformsOrTheClampedClock) {
    struct Case {
        const char* what;
        std::optional<float> fixed, platformDefault;
        double clockStep;  // seconds the clock moves between frames
        float expected;
    };
    for (const Case& c : {Case{"the clock", {}, {}, 0.02, 0.02f},
                          Case{"a long gap is clamped", {}, {}, 3.0, float(Runner::kMaxFrameSeconds)},
                          Case{"the platform's pace", {}, 1 / 60.0f, 3.0, 1 / 60.0f},
                          Case{"a fixed time wins", 0.05f, 1 / 60.0f, 3.0, 0.05f}}) {
        RunConfig config;
        config.frameTime = c.fixed;
        config.frames = 3;
        Runner& r = Start(config, [&](DevicePlatform& p) { p.defaultFrameTime = c.platformDefault; });
        std::vector<float> seen;
        platform_->onPoll = [&] { platform_->clock += c.clockStep; };
        r.afterFrame = [&](long long) {
            seen.push_back(Time::unscaledDeltaTime());
            return false;
        };
        EXPECT_EQ(r.Run(), 0) << c.what;
        ASSERT_EQ(seen.size(), 3u) << c.what;
        for (float dt : seen) EXPECT_NEAR(dt, c.expected, 1e-6) << c.what;
        EXPECT_EQ(platform_->swaps, 3) << c.what;
    }
}

TEST_F(PlatformRunnerTest, RunEndsOnceWithTheLeaveHook) {
    struct Case {
        const char* what;
        std::function<void(Runner&, DevicePlatform&, long long frame)> atFrame;
        long long expectedFrames;
    };
    for (const Case& c : std::vector<Case>{
             {"the frame count", {}, 5},
             {"the window closes", [](Runner&, DevicePlatform& p, long long f) { if (f == 2) p.RequestClose(); }, 2},
             {"the engine quits", [](Runner& r, DevicePlatform&, long long f) { if (f == 3) r.engine().Quit(); }, 3},
         }) {
        leaves_ = 0;
        RunConfig config;
        config.frames = 5;
        Runner& r = Start(config);
        r.afterFrame = [&](long long f) {
            if (c.atFrame) c.atFrame(r, *platform_, f);
            return false;
        };
        EXPECT_EQ(r.Run(), 0) << c.what;
        EXPECT_EQ(r.framesRun(), c.expectedFrames) << c.what;
        EXPECT_EQ(leaves_, 1) << c.what;
        EXPECT_FALSE(r.Step()) << c.what;
        EXPECT_EQ(leaves_, 1) << c.what << ": a second end";
    }
    // The caller's own end: after the frame that asked for it.
    Runner& r = Start();
    r.afterFrame = [](long long f) { return f == 4; };
    EXPECT_EQ(r.Run(), 0);
    EXPECT_EQ(r.framesRun(), 4);
}

TEST_F(PlatformRunnerTest, AFrameThatThrowsEndsTheRunWithAnError) {
    Runner& r = Start();
    std::string reported;
    r.onError = [&](const std::string& m) { reported = m; };
    platform_->onPoll = [&] {
        if (platform_->clock++ == 2) throw std::runtime_error("scenes/x.json: broken");
    };
    EXPECT_EQ(r.Run(), 1);
    EXPECT_EQ(reported, "scenes/x.json: broken");
    EXPECT_EQ(r.framesRun(), 2);
    EXPECT_EQ(leaves_, 1);
}

// Where nothing is shown the frame is never built: the CPU side of drawing
// (draw list, plans, text layout) is the dearest part of a headless frame.
TEST_F(PlatformRunnerTest, OnlyAPlatformThatPresentsBuildsFrames) {
    for (bool presents : {true, false}) {
        RunConfig config;
        config.frames = 2;
        Runner& r = Start(config, [&](DevicePlatform& p) { p.presents = presents; });
        auto* rm = r.engine().GetModule<RenderModule>();
        ASSERT_NE(rm, nullptr);
        int built = 0;
        RenderModule::SetUiHook(r.engine(), "probe", [&](DrawList&, RenderDevice&) { ++built; });
        EXPECT_EQ(r.Run(), 0);
        EXPECT_EQ(rm->drawing(), presents);
        EXPECT_EQ(built, presents ? 2 : 0) << (presents ? "presents" : "shows nothing");
    }
}

TEST_F(PlatformRunnerTest, InstallsThePlatformsServices) {
    std::vector<HapticType> played;
    std::vector<std::string> lines;
    Runner& r = Start({}, [&](DevicePlatform& p) {
        p.haptics.play = [&](HapticType t) { played.push_back(t); };
        p.analytics = [&](const std::string& line) { lines.push_back(line); };
    });
    Haptics::Play(HapticType::Success);
    EXPECT_EQ(played, std::vector<HapticType>{HapticType::Success});
    Analytics::DesignEvent("game start");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("game start"), std::string::npos);
    // The scene lays itself out for the platform's size before any poll.
    EXPECT_EQ(Screen::width(), 320);
    EXPECT_EQ(Screen::height(), 480);
    // Leaving outside a frame (a page hidden) reaches the hook; the run goes on.
    platform_->Leave();
    EXPECT_EQ(leaves_, 1);
    EXPECT_TRUE(r.Step());

    runner_.reset();
    Haptics::Play(HapticType::Success);
    EXPECT_EQ(played.size(), 1u) << "the backend goes with the runner";
}

}  // namespace
}  // namespace engine
