// A desktop window through GLFW with an OpenGL 3.3 core context.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/core/shared_library.h"
#include "engine/platform/platform.h"
#include "engine/render/image.h"

namespace engine {

namespace {

// The window library's entry points. It is opened at the first window, not
// linked: loading it with the X11 libraries under it cost every run about
// 0.7 ms at exec, most of them headless runs that never open a window.
#define CRUSH_GLFW_ENTRY_POINTS(X)                                                                             \
    X(glfwCreateWindow) X(glfwDestroyWindow) X(glfwGetCursorPos) X(glfwGetFramebufferSize)                     \
    X(glfwGetGamepadName) X(glfwGetGamepadState) X(glfwGetMonitorContentScale) X(glfwGetMonitorPos)            \
    X(glfwGetMonitorWorkarea) X(glfwGetMonitors) X(glfwGetPrimaryMonitor) X(glfwGetProcAddress)                \
    X(glfwGetTime) X(glfwGetVideoMode) X(glfwGetWindowMonitor) X(glfwGetWindowPos) X(glfwGetWindowSize)        \
    X(glfwGetWindowUserPointer) X(glfwInit) X(glfwJoystickIsGamepad) X(glfwMakeContextCurrent)                 \
    X(glfwPollEvents) X(glfwSetCursorPosCallback) X(glfwSetErrorCallback) X(glfwSetKeyCallback)                \
    X(glfwSetMouseButtonCallback) X(glfwSetWindowFocusCallback) X(glfwSetWindowIcon)                           \
    X(glfwSetWindowIconifyCallback) X(glfwSetWindowMonitor) X(glfwSetWindowPos) X(glfwSetWindowShouldClose)    \
    X(glfwSetWindowUserPointer) X(glfwShowWindow) X(glfwSwapBuffers) X(glfwSwapInterval) X(glfwTerminate)      \
    X(glfwUpdateGamepadMappings) X(glfwWindowHint) X(glfwWindowShouldClose)

struct GlfwLibrary {
    CRUSH_GLFW_ENTRY_POINTS(CRUSH_LIBRARY_POINTER)
};

// Opened once; a failure is kept, so a later window fails the same way.
using GlfwLoad = LoadedLibrary<GlfwLibrary>;

GlfwLoad LoadGlfw() {
    return LoadSharedLibrary<GlfwLibrary>("the window library", "libglfw.so.3", [](SharedLibrary& so, GlfwLibrary& table) {
        CRUSH_GLFW_ENTRY_POINTS(CRUSH_LIBRARY_RESOLVE)
    });
}

// Set before any other call of this file (every path starts at
// CreateDesktopPlatform) and then never changed.
const GlfwLibrary* g_glfw = nullptr;

// Text of the latest GLFW error. It is kept as a copy because GLFW's own string is valid only
// during the callback.
std::string g_lastGlfwError;

void OnGlfwError(int, const char* description) { g_lastGlfwError = description ? description : "unknown error"; }

// Turns a GLFW key code into the name used in InputSnapshot; an empty result means the key is not
// reported. The ranges rely on GLFW numbering letters, digits and function keys consecutively:
// GLFW_KEY_C - GLFW_KEY_A is 2, and 'A' + 2 is 'C'. For F5 the difference is 4, and adding 1 gives
// the 5.
std::string KeyName(int key) {
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return std::string(1, static_cast<char>('A' + (key - GLFW_KEY_A)));
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return std::string(1, static_cast<char>('0' + (key - GLFW_KEY_0)));
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) {
        std::string name(1, 'F');
        name += std::to_string(key - GLFW_KEY_F1 + 1);
        return name;
    }
    switch (key) {
        case GLFW_KEY_SPACE: return "Space";
        // Both Enter keys share one name, so the input state cannot tell them apart.
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER: return "Enter";
        case GLFW_KEY_ESCAPE: return "Escape";
        case GLFW_KEY_BACKSPACE: return "Backspace";
        case GLFW_KEY_TAB: return "Tab";
        case GLFW_KEY_UP: return "Up";
        case GLFW_KEY_DOWN: return "Down";
        case GLFW_KEY_LEFT: return "Left";
        case GLFW_KEY_RIGHT: return "Right";
        case GLFW_KEY_LEFT_SHIFT: return "LeftShift";
        case GLFW_KEY_RIGHT_SHIFT: return "RightShift";
        case GLFW_KEY_LEFT_CONTROL: return "LeftCtrl";
        case GLFW_KEY_RIGHT_CONTROL: return "RightCtrl";
        case GLFW_KEY_LEFT_ALT: return "LeftAlt";
        case GLFW_KEY_RIGHT_ALT: return "RightAlt";
        case GLFW_KEY_MINUS: return "Minus";
        case GLFW_KEY_EQUAL: return "Equals";
        case GLFW_KEY_COMMA: return "Comma";
        case GLFW_KEY_PERIOD: return "Period";
        case GLFW_KEY_SLASH: return "Slash";
        default: return {};
    }
}

// The monitor under the middle of the window; the primary one when none is.
GLFWmonitor* MonitorOf(GLFWwindow* window) {
    int wx = 0, wy = 0, ww = 0, wh = 0;
    g_glfw->glfwGetWindowPos(window, &wx, &wy);
    g_glfw->glfwGetWindowSize(window, &ww, &wh);
    const int cx = wx + ww / 2, cy = wy + wh / 2;
    int count = 0;
    GLFWmonitor** monitors = g_glfw->glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        int mx = 0, my = 0;
        g_glfw->glfwGetMonitorPos(monitors[i], &mx, &my);
        const GLFWvidmode* mode = g_glfw->glfwGetVideoMode(monitors[i]);
        if (mode && cx >= mx && cx < mx + mode->width && cy >= my && cy < my + mode->height) return monitors[i];
    }
    return g_glfw->glfwGetPrimaryMonitor();
}

// Where the first window goes: portrait (9:16) over most of the primary
// monitor's work area (the screen less its task bars), in the middle; where
// the system names no work area, the configured size at the monitor's
// content scale. `placed`: x and y are meant.
struct FirstWindow {
    int x = 0, y = 0, width = 0, height = 0;
    bool placed = false;
};
FirstWindow FitToMonitor(int width, int height) {
    constexpr float kShare = 0.9f;  // of the work area's height
    FirstWindow f{0, 0, width, height, false};
    GLFWmonitor* monitor = g_glfw->glfwGetPrimaryMonitor();
    if (!monitor) return f;
    int ax = 0, ay = 0, aw = 0, ah = 0;
    g_glfw->glfwGetMonitorWorkarea(monitor, &ax, &ay, &aw, &ah);
    if (aw <= 0 || ah <= 0) {
        float sx = 1, sy = 1;
        g_glfw->glfwGetMonitorContentScale(monitor, &sx, &sy);
        f.width = static_cast<int>(std::lround(static_cast<float>(width) * sx));
        f.height = static_cast<int>(std::lround(static_cast<float>(height) * sy));
        return f;
    }
    f.height = static_cast<int>(static_cast<float>(ah) * kShare);
    f.width = f.height * 9 / 16;
    if (f.width > static_cast<int>(static_cast<float>(aw) * kShare)) {
        f.width = static_cast<int>(static_cast<float>(aw) * kShare);
        f.height = f.width * 16 / 9;
    }
    f.x = ax + (aw - f.width) / 2;
    f.y = ay + (ah - f.height) / 2;
    f.placed = true;
    return f;
}

// Window managers that read the window's own icon (task bars, switchers) show
// this one; the launcher's comes from the installed icon theme.
void SetWindowIcon(GLFWwindow* window, const std::string& file) {
    if (file.empty()) return;
    Image image;
    std::string error;
    if (!LoadImageFile(file, image, &error)) {
        Log::Warning("window icon: " + error);
        return;
    }
    image.FlipVertically();  // GLFW wants the top row first
    GLFWimage icon{image.width, image.height, image.pixels.data()};
    g_glfw->glfwSetWindowIcon(window, 1, &icon);
}

class DesktopPlatform final : public Platform {
public:
    DesktopPlatform(GLFWwindow* window, std::string prefsDir) : window_(window), prefsDir_(std::move(prefsDir)) {
        g_glfw->glfwSetWindowUserPointer(window_, this);
        g_glfw->glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int) {
            if (button != GLFW_MOUSE_BUTTON_LEFT || action == GLFW_REPEAT) return;
            auto* self = static_cast<DesktopPlatform*>(g_glfw->glfwGetWindowUserPointer(w));
            self->OnPointerButton(action == GLFW_PRESS, self->CursorPixels());
        });
        g_glfw->glfwSetCursorPosCallback(window_, [](GLFWwindow* w, double, double) {
            auto* self = static_cast<DesktopPlatform*>(g_glfw->glfwGetWindowUserPointer(w));
            self->OnPointerMove(self->CursorPixels());
        });
        g_glfw->glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int mods) {
            if (action == GLFW_REPEAT) return;
            auto* self = static_cast<DesktopPlatform*>(g_glfw->glfwGetWindowUserPointer(w));
            // F11 and Alt+Enter are the window's, not the game's.
            if (key == GLFW_KEY_F11 || ((key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) && (mods & GLFW_MOD_ALT))) {
                if (action == GLFW_PRESS) self->ToggleFullscreen();
                return;
            }
            // Escape leaves the game as closing the window does (a clean quit
            // that saves), the way a desktop player expects.
            if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS) g_glfw->glfwSetWindowShouldClose(w, GLFW_TRUE);
            std::string name = KeyName(key);
            if (name.empty()) return;
            self->OnKey(name, action == GLFW_PRESS);
        });
        // Another window took the focus: the game pauses where the player
        // still sees it (GLFW lets go of the keys and buttons held). Minimised,
        // it is out of sight: no frames until it is back, then paused.
        g_glfw->glfwSetWindowFocusCallback(window_, [](GLFWwindow* w, int focused) {
            if (focused == GLFW_TRUE) return;
            static_cast<DesktopPlatform*>(g_glfw->glfwGetWindowUserPointer(w))->RequestHold();
        });
        g_glfw->glfwSetWindowIconifyCallback(window_, [](GLFWwindow* w, int iconified) {
            static_cast<DesktopPlatform*>(g_glfw->glfwGetWindowUserPointer(w))->SetHidden(iconified == GLFW_TRUE);
        });
        int fw = 0, fh = 0;
        g_glfw->glfwGetFramebufferSize(window_, &fw, &fh);
        input_.width = fw;
        input_.height = fh;
    }
    ~DesktopPlatform() override {
        g_glfw->glfwDestroyWindow(window_);
        g_glfw->glfwTerminate();
    }

    std::string_view Name() const override { return "desktop"; }
    bool Sounds() const override { return true; }
    GraphicsApi Graphics() const override { return GraphicsApi::OpenGL33; }
    GlProcLoader ProcLoader() const override {
        return [](const char* name) { return reinterpret_cast<void*>(g_glfw->glfwGetProcAddress(name)); };
    }
    bool HasDefaultFramebuffer() const override { return true; }
    const std::string& GraphicsError() const override { return noError_; }

    const InputSnapshot& PollEvents() override {
        int fw = 0, fh = 0;
        g_glfw->glfwGetFramebufferSize(window_, &fw, &fh);
        BeginPoll(fw, fh);
        g_glfw->glfwPollEvents();
        PollGamepads();
        return input_;
    }
    void SwapBuffers() override { g_glfw->glfwSwapBuffers(window_); }
    bool ShouldClose() const override { return g_glfw->glfwWindowShouldClose(window_); }
    void RequestClose() override { g_glfw->glfwSetWindowShouldClose(window_, GLFW_TRUE); }
    double Time() const override { return g_glfw->glfwGetTime(); }
    std::unique_ptr<PrefsBackend> CreatePrefsBackend() override { return MakeFilePrefsBackend(prefsDir_); }

private:
    // Fullscreen on the monitor the window is on, at its mode; back to the
    // window's old place and size.
    void ToggleFullscreen() {
        if (g_glfw->glfwGetWindowMonitor(window_)) {
            g_glfw->glfwSetWindowMonitor(window_, nullptr, windowed_[0], windowed_[1], windowed_[2], windowed_[3], 0);
            return;
        }
        g_glfw->glfwGetWindowPos(window_, &windowed_[0], &windowed_[1]);
        g_glfw->glfwGetWindowSize(window_, &windowed_[2], &windowed_[3]);
        GLFWmonitor* monitor = MonitorOf(window_);
        if (!monitor) return;
        const GLFWvidmode* mode = g_glfw->glfwGetVideoMode(monitor);
        if (!mode) return;
        g_glfw->glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    }

    // Every pad with a gamepad mapping, connected or gone since the last poll.
    void PollGamepads() {
        for (int pad = 1; pad <= kMaxGamepads; ++pad) {
            const int jid = GLFW_JOYSTICK_1 + pad - 1;
            GLFWgamepadstate s;
            const bool connected = g_glfw->glfwJoystickIsGamepad(jid) && g_glfw->glfwGetGamepadState(jid, &s);
            bool& was = padConnected_[pad - 1];
            if (connected != was) {
                const char* name = connected ? g_glfw->glfwGetGamepadName(jid) : nullptr;
                Log::Info("gamepad " + std::to_string(pad) + (connected ? " connected" : " disconnected") +
                          (name ? std::string(": ") + name : std::string()));
                was = connected;
            }
            if (!connected) {
                OnGamepad(pad, GamepadState{});
                continue;
            }
            OnGamepad(pad, FromGlfw(s));
        }
    }

    // GLFW's layout (y down, triggers -1 at rest) as the engine names it.
    static GamepadState FromGlfw(const GLFWgamepadstate& s) {
        auto button = [&](int b) { return s.buttons[b] == GLFW_PRESS; };
        auto axis = [&](int a) { return s.axes[a]; };
        auto trigger = [&](int a) { return std::clamp((s.axes[a] + 1) / 2, 0.0f, 1.0f); };
        GamepadState g;
        const float values[kGamepadAxisCount] = {
            static_cast<float>(button(GLFW_GAMEPAD_BUTTON_DPAD_RIGHT)) - static_cast<float>(button(GLFW_GAMEPAD_BUTTON_DPAD_LEFT)),
            static_cast<float>(button(GLFW_GAMEPAD_BUTTON_DPAD_UP)) - static_cast<float>(button(GLFW_GAMEPAD_BUTTON_DPAD_DOWN)),
            trigger(GLFW_GAMEPAD_AXIS_LEFT_TRIGGER),
            trigger(GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER),
            axis(GLFW_GAMEPAD_AXIS_RIGHT_X),
            -axis(GLFW_GAMEPAD_AXIS_RIGHT_Y),
            axis(GLFW_GAMEPAD_AXIS_LEFT_X),
            -axis(GLFW_GAMEPAD_AXIS_LEFT_Y)};
        std::copy(std::begin(values), std::end(values), g.axes);
        const int buttons[kGamepadButtonCount] = {GLFW_GAMEPAD_BUTTON_A, GLFW_GAMEPAD_BUTTON_B,
                                                  GLFW_GAMEPAD_BUTTON_X, GLFW_GAMEPAD_BUTTON_Y,
                                                  GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER};
        for (int i = 0; i < kGamepadButtonCount; ++i) g.buttons[i] = button(buttons[i]);
        return g;
    }

    // The cursor in framebuffer pixels with the origin at the bottom-left:
    // window coordinates are top-left based and, on high-density screens,
    // smaller than the framebuffer.
    Vec2 CursorPixels() const {
        double cx = 0, cy = 0;
        g_glfw->glfwGetCursorPos(window_, &cx, &cy);
        int ww = 1, wh = 1, fw = 1, fh = 1;
        g_glfw->glfwGetWindowSize(window_, &ww, &wh);
        g_glfw->glfwGetFramebufferSize(window_, &fw, &fh);
        double sx = ww > 0 ? double(fw) / ww : 1.0, sy = wh > 0 ? double(fh) / wh : 1.0;
        return {static_cast<float>(cx * sx), static_cast<float>(fh - cy * sy)};
    }

    GLFWwindow* window_;
    std::string prefsDir_;
    std::string noError_;
    int windowed_[4] = {};  // x, y, width, height before fullscreen
    bool padConnected_[kMaxGamepads] = {};
};

}  // namespace

std::unique_ptr<Platform> CreateDesktopPlatform(const PlatformConfig& config, std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<Platform> {
        if (error) {
            *error = what;
            if (!g_lastGlfwError.empty()) *error += " (" + g_lastGlfwError + ")";
            *error += "; run with --headless to play without a window";
        }
        return nullptr;
    };
    g_lastGlfwError.clear();
    static const GlfwLoad glfw = LoadGlfw();
    if (!glfw.failure.empty()) return fail("cannot open a window: " + glfw.failure);
    g_glfw = &glfw.library;
    g_glfw->glfwSetErrorCallback(&OnGlfwError);
    if (!g_glfw->glfwInit()) return fail("cannot open a display");
    g_glfw->glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    g_glfw->glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    g_glfw->glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    g_glfw->glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    g_glfw->glfwWindowHint(GLFW_RESIZABLE, config.resizable ? GLFW_TRUE : GLFW_FALSE);
    g_glfw->glfwWindowHint(GLFW_DEPTH_BITS, 24);
    int w = config.width > 0 ? config.width : 540, h = config.height > 0 ? config.height : 960;
    FirstWindow first{0, 0, w, h, false};
    if (config.fitToMonitor) first = FitToMonitor(w, h);
    // Shown once it is where it belongs.
    g_glfw->glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = g_glfw->glfwCreateWindow(first.width, first.height, config.title.c_str(), nullptr, nullptr);
    if (!window) {
        g_glfw->glfwTerminate();
        return fail("cannot open a window with an OpenGL 3.3 core context");
    }
    if (first.placed) g_glfw->glfwSetWindowPos(window, first.x, first.y);
    g_glfw->glfwShowWindow(window);
    // More pads than GLFW knows: mappings in the text format GLFW reads, one a line.
    if (const char* mappings = std::getenv("SDL_GAMECONTROLLERCONFIG"); mappings && *mappings)
        if (!g_glfw->glfwUpdateGamepadMappings(mappings)) Log::Warning("SDL_GAMECONTROLLERCONFIG: not gamepad mappings GLFW can read");
    SetWindowIcon(window, config.icon);
    g_glfw->glfwMakeContextCurrent(window);
    g_glfw->glfwSwapInterval(config.vsync ? 1 : 0);
    return std::make_unique<DesktopPlatform>(window, config.PrefsFolder());
}

}  // namespace engine

#undef CRUSH_GLFW_ENTRY_POINTS
