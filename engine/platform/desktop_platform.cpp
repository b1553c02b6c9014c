// A desktop window through GLFW with an OpenGL 3.3 core context.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/render/image.h"

namespace engine {

namespace {

std::string g_lastGlfwError;

void OnGlfwError(int, const char* description) { g_lastGlfwError = description ? description : "unknown error"; }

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
    glfwSetWindowIcon(window, 1, &icon);
}

class DesktopPlatform final : public Platform {
public:
    DesktopPlatform(GLFWwindow* window, std::string prefsDir) : window_(window), prefsDir_(std::move(prefsDir)) {
        glfwSetWindowUserPointer(window_, this);
        glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int) {
            if (button != GLFW_MOUSE_BUTTON_LEFT || action == GLFW_REPEAT) return;
            auto* self = static_cast<DesktopPlatform*>(glfwGetWindowUserPointer(w));
            self->OnPointerButton(action == GLFW_PRESS, self->CursorPixels());
        });
        glfwSetCursorPosCallback(window_, [](GLFWwindow* w, double, double) {
            auto* self = static_cast<DesktopPlatform*>(glfwGetWindowUserPointer(w));
            self->OnPointerMove(self->CursorPixels());
        });
        glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int) {
            if (action == GLFW_REPEAT) return;
            // Escape leaves the game as closing the window does (a clean quit
            // that saves), the way a desktop player expects.
            if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS) glfwSetWindowShouldClose(w, GLFW_TRUE);
            std::string name = KeyName(key);
            if (name.empty()) return;
            auto* self = static_cast<DesktopPlatform*>(glfwGetWindowUserPointer(w));
            self->OnKey(name, action == GLFW_PRESS);
        });
        int fw = 0, fh = 0;
        glfwGetFramebufferSize(window_, &fw, &fh);
        input_.width = fw;
        input_.height = fh;
    }
    ~DesktopPlatform() override {
        glfwDestroyWindow(window_);
        glfwTerminate();
    }

    std::string_view Name() const override { return "desktop"; }
    bool Sounds() const override { return true; }
    GraphicsApi Graphics() const override { return GraphicsApi::OpenGL33; }
    GlProcLoader ProcLoader() const override {
        return [](const char* name) { return reinterpret_cast<void*>(glfwGetProcAddress(name)); };
    }
    bool HasDefaultFramebuffer() const override { return true; }
    const std::string& GraphicsError() const override { return noError_; }

    const InputSnapshot& PollEvents() override {
        int fw = 0, fh = 0;
        glfwGetFramebufferSize(window_, &fw, &fh);
        BeginPoll(fw, fh);
        glfwPollEvents();
        return input_;
    }
    void SwapBuffers() override { glfwSwapBuffers(window_); }
    bool ShouldClose() const override { return glfwWindowShouldClose(window_); }
    void RequestClose() override { glfwSetWindowShouldClose(window_, GLFW_TRUE); }
    double Time() const override { return glfwGetTime(); }
    std::unique_ptr<PrefsBackend> CreatePrefsBackend() override { return MakeFilePrefsBackend(prefsDir_); }

private:
    // The cursor in framebuffer pixels with the origin at the bottom-left:
    // window coordinates are top-left based and, on high-density screens,
    // smaller than the framebuffer.
    Vec2 CursorPixels() const {
        double cx = 0, cy = 0;
        glfwGetCursorPos(window_, &cx, &cy);
        int ww = 1, wh = 1, fw = 1, fh = 1;
        glfwGetWindowSize(window_, &ww, &wh);
        glfwGetFramebufferSize(window_, &fw, &fh);
        double sx = ww > 0 ? double(fw) / ww : 1.0, sy = wh > 0 ? double(fh) / wh : 1.0;
        return {static_cast<float>(cx * sx), static_cast<float>(fh - cy * sy)};
    }

    GLFWwindow* window_;
    std::string prefsDir_;
    std::string noError_;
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
    glfwSetErrorCallback(&OnGlfwError);
    if (!glfwInit()) return fail("cannot open a display");
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, config.resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    int w = config.width > 0 ? config.width : 540, h = config.height > 0 ? config.height : 960;
    GLFWwindow* window = glfwCreateWindow(w, h, config.title.c_str(), nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        return fail("cannot open a window with an OpenGL 3.3 core context");
    }
    SetWindowIcon(window, config.icon);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(config.vsync ? 1 : 0);
    return std::make_unique<DesktopPlatform>(window, config.PrefsFolder());
}

}  // namespace engine
