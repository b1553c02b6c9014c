// The runner: the frame time it hands the engine, when a run ends and what
// it does then, a frame that throws, the platform's services it installs, and
// the pause while the player is away and until the tap that brings it back.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/audio/audio_module.h"
#include "engine/core/analytics.h"
#include "engine/core/assets.h"
#include "engine/core/haptics.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/host/replay.h"
#include "engine/host/runner.h"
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

// Load steps run before the first frame: all at once, or in stretches that
// end with the step crossing the slice (each step here takes 0.02 s of the
// platform's clock); a step that throws ends the run before any frame.
TEST_F(PlatformRunnerTest, LoadStepsRunBeforeTheFirstFrameInStretchesOfTheSlice) {
    struct Case {
        const char* what;
        std::optional<double> slice;
        bool throws;
        std::vector<std::string> expected;  // what ran at each Step
    };
    for (const Case& c : {Case{"all at once", {}, false, {"A B B B C", "frame"}},
                          Case{"in slices", 0.03, false, {"A B", "B B", "C", "frame"}},
                          Case{"a throwing step", 0.03, true, {"A B", "B B", "C"}}}) {
        RunConfig config;
        config.frames = 1;
        config.loadSlice = c.slice;
        leaves_ = 0;
        Runner& r = Start(config);
        std::string ran;
        auto step = [&](const char* name) {
            platform_->clock += 0.02;
            ran += ran.empty() ? name : std::string(" ") + name;
        };
        int again = 2;
        r.AddLoadStep([&] { return step("A"), false; });
        r.AddLoadStep([&] { return step("B"), again-- > 0; });
        r.AddLoadStep([&] {
            step("C");
            if (c.throws) throw std::runtime_error("scenes/x.json: broken");
            return false;
        });
        std::string reported;
        r.onError = [&](const std::string& m) { reported = m; };
        r.afterFrame = [&](long long) { return ran = "frame", false; };
        std::vector<std::string> seen;
        for (bool more = true; more;) {
            ran.clear();
            more = r.Step();
            seen.push_back(ran);
            ASSERT_LT(seen.size(), 10u) << c.what;
        }
        EXPECT_EQ(seen, c.expected) << c.what;
        EXPECT_EQ(r.framesRun(), c.throws ? 0 : 1) << c.what;
        EXPECT_EQ(reported, c.throws ? "scenes/x.json: broken" : "") << c.what;
        EXPECT_EQ(leaves_, 1) << c.what;
        runner_.reset();
    }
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

// Pictures and sounds wait for their first use only where nothing can draw
// or play them before the run ends: a platform that presents (or a
// screenshot to take) or a sound device has them decoded at load, so that
// no frame of play decodes one.
TEST_F(PlatformRunnerTest, PicturesAndSoundsWaitForAFirstUseOnlyWhereNothingIsShownOrHeard) {
    struct Case {
        const char* name;
        bool presents;
        std::string screenshot;
        bool sounds;
        bool atFirstUse;
    } cases[] = {
        {"a window", true, "", false, false},
        {"headless", false, "", false, true},
        {"headless with a screenshot", false, "shot.png", false, false},
        {"headless with a sound device", false, "", true, false},
    };
    for (const Case& c : cases) {
        if (c.sounds && AudioModule::Disabled()) continue;  // CRUSH_NO_AUDIO: no device either way
        RunConfig config;
        config.screenshot = c.screenshot;
        Runner& r = Start(config, [&](DevicePlatform& p) {
            p.presents = c.presents;
            p.sounds = c.sounds;
        });
        EngineScope scope(r.engine());
        EXPECT_EQ(Assets::decodesAtFirstUse(), c.atFirstUse) << c.name;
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
    Engine next;
    Haptics::Play(HapticType::Success);
    Analytics::DesignEvent("game start");
    EXPECT_EQ(played.size(), 1u) << "the backend goes with the runner";
    EXPECT_EQ(lines.size(), 1u) << "the sink goes with the runner";
}

// Away (hidden, or the graphics context lost): no frames, so game time
// stands still; back: paused until a tap or key, which the game never sees.
// What the game sees is what a recording of the run writes down.
TEST_F(PlatformRunnerTest, AwayStopsTheGameWhichWaitsPausedForATapItDoesNotSee) {
    struct Case {
        const char* what;
        std::function<void(DevicePlatform&, bool away)> set;
        std::function<void(DevicePlatform&)> wake;
    };
    const Vec2 at{100, 100};
    for (const Case& c : std::vector<Case>{
             {"hidden, then a tap", [](DevicePlatform& p, bool away) { p.Hide(away); },
              [&](DevicePlatform& p) { p.Press(at); }},
             {"the context lost, then a key", [](DevicePlatform& p, bool away) { p.lost = away; },
              [](DevicePlatform& p) { p.KeyDown("Space"); }},
         }) {
        Runner& r = Start();
        std::string seen;
        ReplayRecorder recorder(r.engine(), RecordingHeader(r, ""), {}, [&](const std::string& l) { seen += l; });
        r.recorder = &recorder;
        r.engine().clock().SetTimeScale(2);
        ASSERT_TRUE(r.Step());
        c.set(*platform_, true);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.Step());
        EXPECT_EQ(r.framesRun(), 1) << c.what;
        c.set(*platform_, false);
        ASSERT_TRUE(r.Step());
        EXPECT_TRUE(r.held()) << c.what;
        EXPECT_EQ(r.engine().clock().timeScale(), 0) << c.what;
        c.wake(*platform_);
        ASSERT_TRUE(r.Step());
        EXPECT_FALSE(r.held()) << c.what;
        EXPECT_EQ(r.engine().clock().timeScale(), 2) << c.what;
        // The finger or key that woke it stays the runner's until it is lifted.
        ASSERT_TRUE(r.Step());
        platform_->Release(at);
        platform_->KeyUp("Space");
        ASSERT_TRUE(r.Step());
        EXPECT_EQ(seen.find("\"down\""), std::string::npos) << c.what << "\n" << seen;
        EXPECT_EQ(seen.find("\"key\""), std::string::npos) << c.what << "\n" << seen;
        EXPECT_EQ(seen.find("\"up\""), std::string::npos) << c.what << "\n" << seen;
        platform_->Press(at);
        ASSERT_TRUE(r.Step());
        EXPECT_NE(seen.find("[5,\"down\",100,100]"), std::string::npos) << c.what << ": the next press is the game's\n" << seen;
        EXPECT_NE(seen.find("[1,\"timeScale\",0]"), std::string::npos) << c.what << "\n" << seen;
        EXPECT_NE(seen.find("[2,\"timeScale\",2]"), std::string::npos) << c.what << "\n" << seen;
    }
}

TEST_F(PlatformRunnerTest, AHoldLetsGoOfAPointerTheGameHeld) {
    std::string seen;
    Runner& r = Start();
    ReplayRecorder recorder(r.engine(), RecordingHeader(r, ""), {}, [&](const std::string& l) { seen += l; });
    r.recorder = &recorder;
    platform_->Press({5, 5});
    ASSERT_TRUE(r.Step());
    r.Hold();  // as a host pausing the game between frames
    ASSERT_TRUE(r.Step());
    EXPECT_NE(seen.find("[1,\"up\",5,5]"), std::string::npos) << seen;
    r.Resume();
    ASSERT_TRUE(r.Step());
    EXPECT_EQ(r.engine().clock().timeScale(), 1);
}

TEST_F(PlatformRunnerTest, TheSafeInsetsReachTheGameAndItsRecording) {
    std::string seen;
    Runner& r = Start();
    ReplayRecorder recorder(r.engine(), RecordingHeader(r, ""), {}, [&](const std::string& l) { seen += l; });
    r.recorder = &recorder;
    ASSERT_TRUE(r.Step());
    platform_->SetSafeInsets({0, 47, 0, 34});
    ASSERT_TRUE(r.Step());
    ASSERT_TRUE(r.Step());
    EXPECT_EQ(r.engine().screen().safeInsets(), (ScreenInsets{0, 47, 0, 34}));
    EXPECT_NE(seen.find("[1,\"safe\",0,47,0,34]"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("[2,\"safe\""), std::string::npos) << "written once: " << seen;
}

// A context that comes back unusable ends the run with the reason, for the page to show.
TEST_F(PlatformRunnerTest, AGraphicsContextThatComesBackUnusableEndsTheRun) {
    Runner& r = Start();
    std::string reported;
    r.onError = [&](const std::string& m) { reported = m; };
    ASSERT_TRUE(r.Step());
    platform_->graphics = GraphicsApi::GLES30;
    platform_->lost = true;
    ASSERT_TRUE(r.Step());
    platform_->graphics = GraphicsApi::None;
    platform_->lost = false;
    EXPECT_FALSE(r.Step());
    EXPECT_EQ(reported, "the graphics context was lost and did not come back: no graphics in tests");
    EXPECT_EQ(leaves_, 1);
}

}  // namespace
}  // namespace engine
