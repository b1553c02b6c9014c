// The window, graphics context, input events and clock the engine runs on.
//
// One narrow interface with a backend per place the game runs: a desktop
// window, a headless run (optionally with an offscreen GL context), and later
// a browser canvas. The platform never runs a loop of its own: the caller asks
// for one frame at a time (PollEvents, then the frame, then SwapBuffers), which
// is what a browser's animation-frame callback needs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class GraphicsApi {
    None,      // nothing can be drawn; everything else keeps working
    OpenGL33,  // desktop OpenGL 3.3 core profile
    GLES30,    // OpenGL ES 3.0 (the browser's WebGL2, or Mesa's GLES for checks)
};

// Looks up a GL entry point of the platform's context; null when unknown.
using GlProcLoader = void* (*)(const char* name);

struct PlatformConfig {
    std::string title = "Crush";
    // Window (or offscreen frame) size in pixels; portrait phone shape by default.
    int width = 540;
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    // Headless only: try an offscreen GL context so frames can still be drawn
    // and captured. Without one the headless platform has GraphicsApi::None.
    bool offscreenGraphics = true;
    // Headless only: ask for OpenGL ES 3.0 instead of desktop GL 3.3, to run
    // the browser's shader dialect on this machine.
    bool preferGles = false;
};

struct PointerState {
    bool down = false;      // held at the end of the poll
    bool pressed = false;   // went down during the last poll
    bool released = false;  // went up during the last poll
    Vec2 position;          // framebuffer pixels, origin bottom-left, y up
};

// What happened since the previous PollEvents.
struct InputSnapshot {
    PointerState pointer;
    // Keys that went down during the last poll, by the names engine::Input
    // uses: "A".."Z", "0".."9", "Space", "Enter", "Escape", "Backspace", "Tab",
    // "Up", "Down", "Left", "Right", "LeftShift", "RightShift", "LeftCtrl",
    // "RightCtrl", "LeftAlt", "RightAlt", "F1".."F12", "Minus", "Equals",
    // "Comma", "Period", "Slash".
    std::vector<std::string> keysPressed;
    // Keys held at the end of the poll, same names.
    std::vector<std::string> keysHeld;
    // Framebuffer size in pixels (what the renderer draws into).
    int width = 0;
    int height = 0;
    bool resized = false;  // the size changed during the last poll

    bool KeyPressed(std::string_view name) const;
    bool KeyHeld(std::string_view name) const;
};

class Platform {
public:
    virtual ~Platform() = default;

    // "desktop", "headless" or "web".
    virtual std::string_view Name() const = 0;

    // The context's API; None when no context could be made (see GraphicsError).
    virtual GraphicsApi Graphics() const = 0;
    // Entry points of the context; null with GraphicsApi::None.
    virtual GlProcLoader ProcLoader() const = 0;
    // False when the context has no window to draw into (offscreen): the
    // renderer then draws into a framebuffer object of its own.
    virtual bool HasDefaultFramebuffer() const = 0;
    // Why there is no context, one line; empty when there is one.
    virtual const std::string& GraphicsError() const = 0;

    // Collects the events since the last call; call once at the start of a frame.
    virtual const InputSnapshot& PollEvents() = 0;
    const InputSnapshot& Input() const { return input_; }

    // Shows the frame just drawn (no-op offscreen).
    virtual void SwapBuffers() = 0;

    virtual bool ShouldClose() const = 0;
    virtual void RequestClose() = 0;

    // Seconds since the platform was created, monotonic.
    virtual double Time() const = 0;

    // Synthetic input, delivered by the next PollEvents as if it came from the
    // device (scripted runs, tests). Positions in framebuffer pixels, origin
    // bottom-left.
    void QueuePointer(bool down, Vec2 position);
    void QueuePointerMove(Vec2 position);
    // A key press; the key reads as held until QueueKeyUp.
    void QueueKeyDown(std::string name);
    void QueueKeyUp(std::string name);

protected:
    struct QueuedEvent {
        enum Kind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp } kind;
        Vec2 position;
        std::string key;
    };

    // Backends report device events through these while polling.
    void BeginPoll(int width, int height);
    void OnPointerButton(bool down, Vec2 position);
    void OnPointerMove(Vec2 position);
    void OnKey(const std::string& name, bool down);
    // Applies queued synthetic events; call after the device events.
    void ApplyQueued();

    InputSnapshot input_;

private:
    std::vector<QueuedEvent> queued_;
};

// Opens a resizable window with an OpenGL 3.3 core context and vsync. With no
// display (or no GL 3.3) it returns null and sets *error to one line that
// names the cause and points to --headless.
std::unique_ptr<Platform> CreateDesktopPlatform(const PlatformConfig& config, std::string* error);

// No window. With config.offscreenGraphics it tries an EGL context without a
// surface (Mesa's surfaceless platform, then the default display); when that
// fails the platform still works with GraphicsApi::None. Never fails.
std::unique_ptr<Platform> CreateHeadlessPlatform(const PlatformConfig& config);

}  // namespace engine
