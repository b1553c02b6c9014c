// The platform layer: input snapshots from device events, their hand-over to
// engine::Input, the headless backend, and the desktop backend's failure
// without a display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/host/input_bridge.h"
#include "engine/platform/platform.h"
#include "support/device_platform.h"

namespace engine {
namespace {

// Follows input from device events to the state game code reads. Events given to a DevicePlatform
// are gathered by PollEvents into one InputSnapshot, and FeedInput carries that snapshot into
// Input and Screen. Edges such as pressed and released last for one poll, while held state carries
// over, so the order of events, poll, feed and EndFrame matters. The fixture makes new platforms
// for each test; the desktop test at the end needs none of them.
class RenderPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformConfig config;
        config.offscreenGraphics = false;  // input only
        headless_ = CreateHeadlessPlatform(config);
    }
    // No test names this member, but Input, Screen and FeedInput take no engine argument, so it
    // has to be alive while they are used.
    Engine eng_;  // fresh input
    std::unique_ptr<Platform> headless_;
    std::unique_ptr<testing_support::DevicePlatform> platform_ = std::make_unique<testing_support::DevicePlatform>();
};

TEST_F(RenderPlatformTest, HeadlessDefaultsToAPortraitFrameWithoutGraphics) {
    EXPECT_EQ(headless_->Name(), "headless");
    EXPECT_EQ(headless_->Graphics(), GraphicsApi::None);
    EXPECT_EQ(headless_->ProcLoader(), nullptr);
    EXPECT_FALSE(headless_->GraphicsError().empty());
    const InputSnapshot& s = headless_->PollEvents();
    // SetUp sets no size, so this is the frame an otherwise untouched config gives.
    EXPECT_EQ(s.width, 540);
    EXPECT_EQ(s.height, 960);
    EXPECT_FALSE(s.pointer.down);
    EXPECT_FALSE(headless_->ShouldClose());
    headless_->RequestClose();
    EXPECT_TRUE(headless_->ShouldClose());
    double t0 = headless_->Time();
    // Equality is allowed because two reads may fall on the same clock value; only time running
    // backwards fails.
    EXPECT_GE(headless_->Time(), t0);
    // Nothing is shown, and play is at a steady pace.
    EXPECT_FALSE(headless_->Presents());
    EXPECT_EQ(headless_->DefaultFrameTime(), 1.0f / 60.0f);
}

TEST_F(RenderPlatformTest, PointerEdgesLastOnePoll) {
    platform_->Press({10, 20});
    const InputSnapshot& a = platform_->PollEvents();
    EXPECT_TRUE(a.pointer.pressed);
    EXPECT_TRUE(a.pointer.down);
    EXPECT_FALSE(a.pointer.released);
    EXPECT_EQ(a.pointer.position, (Vec2{10, 20}));

    platform_->Move({30, 40});
    const InputSnapshot& b = platform_->PollEvents();
    EXPECT_FALSE(b.pointer.pressed);
    EXPECT_TRUE(b.pointer.down);
    EXPECT_EQ(b.pointer.position, (Vec2{30, 40}));

    // A tap inside one poll shows both edges and ends up.
    platform_->Release({30, 40});
    platform_->Press({50, 60});
    platform_->Release({50, 60});
    // The pointer was still down, so this poll gathers release, press, release. Both edges are
    // reported however often they occurred, while down takes the state after the last event.
    const InputSnapshot& c = platform_->PollEvents();
    EXPECT_TRUE(c.pointer.pressed);
    EXPECT_TRUE(c.pointer.released);
    EXPECT_FALSE(c.pointer.down);
}

TEST_F(RenderPlatformTest, KeysHeldUntilReleased) {
    platform_->KeyDown("Space");
    const InputSnapshot& a = platform_->PollEvents();
    EXPECT_TRUE(a.KeyPressed("Space"));
    EXPECT_TRUE(a.KeyHeld("Space"));
    const InputSnapshot& b = platform_->PollEvents();
    EXPECT_FALSE(b.KeyPressed("Space"));
    EXPECT_TRUE(b.KeyHeld("Space"));
    platform_->KeyUp("Space");
    // Held state changes with the poll that gathers the key-up, not one poll later.
    EXPECT_FALSE(platform_->PollEvents().KeyHeld("Space"));
}

TEST_F(RenderPlatformTest, FeedInputReplaysEdgesIntoTheEngine) {
    platform_->Press({5, 6});
    platform_->KeyDown("A");
    FeedInput(platform_->PollEvents());
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), (Vec3{5, 6, 0}));
    EXPECT_TRUE(Input::GetKeyDown("A"));
    // The snapshot carries the frame size as well as input, so one feed also updates Screen.
    EXPECT_EQ(Screen::width(), 540);
    // Ends the frame before the next feed, so the press edges of this one do not run into it.
    Input::EndFrame();

    platform_->KeyUp("A");
    platform_->Release({7, 8});
    FeedInput(platform_->PollEvents());
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetKey("A"));
    Input::EndFrame();

    // A quick tap within one poll still reads as a press this frame.
    platform_->Press({1, 1});
    platform_->Release({1, 1});
    platform_->KeyDown("Escape");
    platform_->KeyUp("Escape");
    // The snapshot has both edges set but down false, so a feed that looked at held state alone
    // would miss the tap and the key.
    FeedInput(platform_->PollEvents());
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetKeyDown("Escape"));
    EXPECT_FALSE(Input::GetKey("Escape"));
}

TEST(RenderDesktopPlatform, NoDisplayPointsToHeadless) {
    // A variable that is set but empty also skips the test, since getenv returns null only for an
    // unset one.
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display is available";
    std::string error;
    auto p = CreateDesktopPlatform({}, &error);
    EXPECT_EQ(p, nullptr);
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
}

}  // namespace
}  // namespace engine
