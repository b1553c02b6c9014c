// The desktop window on a real X server (CTest Desktop.Window runs these
// under Xvfb, on a 1280x1024 screen with no window manager): the first
// window's size from the monitor, its icon, and F11 to fullscreen and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/platform.h"

namespace {

constexpr const char* kTitle = "Crush window test";

// What a command prints (stdout), "" when it can't run.
std::string Output(const std::string& cmd) {
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Only on the server CTest starts: a developer's own display has
        // another size and a window manager.
        const char* xvfb = std::getenv("CRUSH_XVFB");
        if (!xvfb || std::string(xvfb) != "1") GTEST_SKIP() << "runs under Xvfb (CTest Desktop.Window)";
        // The sanitizer runs keep the system's GL driver (and its own leaks) out.
        const char* noGl = std::getenv("CRUSH_NO_GL");
        if (noGl && *noGl && std::string(noGl) != "0") GTEST_SKIP() << "CRUSH_NO_GL: no window with a GL context";
        engine::PlatformConfig config;
        config.title = kTitle;
        config.fitToMonitor = true;
        config.icon = CRUSH_SOURCE_DIR "/assets/textures/app_icon.png";
        config.prefs = ::testing::TempDir();
        std::string error;
        platform_ = engine::CreateDesktopPlatform(config, &error);
        ASSERT_NE(platform_, nullptr) << error;
    }
    // Polls until the framebuffer is `width` x `height` (a window server
    // answers in its own time); the size last seen.
    std::pair<int, int> PollUntil(int width, int height) {
        const engine::InputSnapshot* in = &platform_->PollEvents();
        for (int i = 0; i < 200 && (in->width != width || in->height != height); ++i) {
            Output("sleep 0.01");
            in = &platform_->PollEvents();
        }
        return {in->width, in->height};
    }
    std::unique_ptr<engine::Platform> platform_;
};

TEST_F(DesktopWindow, FitsTheMonitorShowsItsIconAndGoesFullscreenAndBack) {
    // Nine tenths of the screen's height, 9:16.
    const int h = 1024 * 9 / 10, w = h * 9 / 16;
    EXPECT_EQ(PollUntil(w, h), std::make_pair(w, h));

    std::string icon = Output(std::string("xprop -name '") + kTitle + "' _NET_WM_ICON 2>&1");
    EXPECT_NE(icon.find("Icon (64 x 64)"), std::string::npos) << icon.substr(0, 200);

    std::string key = std::string("xdotool search --name '") + kTitle + "' key --window %1 F11";
    ASSERT_EQ(std::system(key.c_str()), 0);
    EXPECT_EQ(PollUntil(1280, 1024), std::make_pair(1280, 1024));
    ASSERT_EQ(std::system(key.c_str()), 0);
    EXPECT_EQ(PollUntil(w, h), std::make_pair(w, h));
    EXPECT_TRUE(platform_->Input().keysPressed.empty()) << "F11 is the window's, not the game's";
}

}  // namespace
