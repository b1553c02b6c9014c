// The window, graphics context, input events and clock the engine runs on.
//
// One narrow interface with a backend per place the game runs: a desktop
// window, a headless run (optionally with an offscreen GL context) and a
// browser canvas (web_platform.h). Each frame is one call: PollEvents, then
// the frame, then SwapBuffers; DriveFrames only decides when those calls come
// (a loop, or the browser's animation frame). The platform also supplies the
// services of its place that the runner (runner.h) installs into the engine:
// the preference store's backend, haptics and the analytics sink.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/haptics.h"
#include "engine/core/input.h"
#include "engine/core/math.h"
#include "engine/core/prefs.h"
#include "engine/platform/desktop_prefs.h"
#include "engine/render/graphics_api.h"

namespace engine {

struct PlatformConfig {
    std::string title = "Crush";
    // Window (or offscreen frame) size in pixels; portrait phone shape by default.
    int width = 540;
    int height = 960;
    bool resizable = true;
    // Desktop only: the first window takes most of the monitor's work area
    // (portrait), and width and height serve only where the system names
    // none (then at the monitor's content scale).
    bool fitToMonitor = false;
    // Desktop only: a PNG file shown as the window's icon; empty: the system's
    // default. One that can't be read is a warning, never a failed start.
    std::string icon;
    bool vsync = true;
    // Headless only: try an offscreen GL context so frames can still be drawn
    // and captured. Without one the headless platform has GraphicsApi::None.
    bool offscreenGraphics = true;
    // Headless only: ask for OpenGL ES 3.0 instead of desktop GL 3.3, to run
    // the browser's shader dialect on this machine.
    bool preferGles = false;
    // Where the preference store lives: on the desktop and headless the
    // folder of prefs.json (empty: DefaultPrefsDir()); in a browser the
    // localStorage key (empty: "crush.prefs").
    std::string prefs;
    // The folder of prefs.json, for the backends that keep a file.
    std::string PrefsFolder() const { return prefs.empty() ? DefaultPrefsDir() : prefs; }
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
    // The screen's cut-outs and rounded corners, pixels in from each edge.
    ScreenInsets safeInsets;
    bool resized = false;  // the size changed during the last poll
    // Gamepad inputs that changed during the last poll, by their names with
    // the pad's number (kGamepadAxes, kGamepadButtons: "LeftStickX 2").
    std::vector<std::pair<std::string, float>> axesChanged;
    std::vector<std::string> buttonsPressed, buttonsReleased;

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
    // Texels per side of the renderer's shadow map; 0: the renderer's default.
    virtual int ShadowMapSize() const { return 0; }

    // Collects the events since the last call; call once at the start of a frame.
    virtual const InputSnapshot& PollEvents() = 0;
    const InputSnapshot& Input() const { return input_; }

    // Shows the frame just drawn (no-op offscreen).
    virtual void SwapBuffers() = 0;

    virtual bool ShouldClose() const = 0;
    virtual void RequestClose() = 0;

    // Seconds since the platform was created, monotonic.
    virtual double Time() const = 0;

    // Whether frames are shown to someone (a window, a page). Headless ones
    // are not: a run there draws only the frame it captures.
    virtual bool Presents() const { return true; }
    // The frame time in seconds when the run fixes none; nullopt: measure it
    // on the clock. Headless runs play at a steady 1/60 s, repeatably.
    virtual std::optional<float> DefaultFrameTime() const { return std::nullopt; }

    // Calls `frame` once a frame until it returns false. The desktop and
    // headless loops return then; the browser's returns at once and the
    // page's animation frames call on (the caller must outlive them).
    virtual void DriveFrames(std::function<bool()> frame);

    // The services of this place, for the runner to install (runner.h).
    // The preference store's backend (config.prefs says where).
    virtual std::unique_ptr<PrefsBackend> CreatePrefsBackend() = 0;
    // The device's haptics; empty where there are none.
    virtual Haptics::Backend HapticsBackend() { return {}; }
    // Where analytics lines go unless the run names a file; empty: nowhere.
    virtual std::function<void(const std::string& line)> AnalyticsSink() { return {}; }
    // Whether sound goes to the system's device here; false: the game runs silent.
    virtual bool Sounds() const { return false; }
    // Whether sound may start now. A browser lets a page make sound only
    // after the player's first activation (a lifted finger, a click, a key)
    // and complains of every try before; the runner opens the device then.
    virtual bool SoundAllowed() const { return true; }

    // Called when the player leaves in a way the platform sees happen
    // outside a frame (the page hidden or closed); it may come more than
    // once, and the run may go on afterwards. A closed window is not
    // reported here: the window's loop ends and the runner says so itself.
    void SetLeaveHandler(std::function<void()> handler) { leave_ = std::move(handler); }

    // The game is out of the player's sight: a hidden page, or a graphics
    // context that is lost for now. The runner runs no frames then (game time
    // stands still) and, once the player is back, holds the game paused until
    // a tap or a key (Runner::held()).
    bool Away() const { return hidden_ || GraphicsLost(); }
    // The graphics context is gone for now (a GPU reset, or a phone that took
    // it back while the app was in the background), and with it everything on
    // the GPU. The runner drops its GPU objects then; when the context is back
    // (GraphicsLost() false) it makes them all again, and when it came back
    // unusable (Graphics() None) it ends the run with GraphicsError().
    virtual bool GraphicsLost() const { return false; }
    // True once after the platform saw the player turn to something else
    // with the game still in view (a window that lost the focus): the runner
    // holds the game then, as after Away.
    bool TakeHoldRequest() { return std::exchange(holdRequested_, false); }

protected:
    // Backends call this when the player leaves (see SetLeaveHandler).
    void NotifyLeave() {
        if (leave_) leave_();
    }
    // Backends call this when their page or window is hidden and shown again.
    void SetHidden(bool hidden) { hidden_ = hidden; }
    // Backends call this when the player turns away (see TakeHoldRequest).
    void RequestHold() { holdRequested_ = true; }

    // Backends report device events through these while polling.
    void BeginPoll(int width, int height);
    // The primary mouse button (or touch).
    void OnPointerButton(bool down, Vec2 position);
    void OnPointerMove(Vec2 position);
    void OnKey(const std::string& name, bool down);

    // One pad as read at a poll: kGamepadAxes and kGamepadButtons in order.
    struct GamepadState {
        float axes[kGamepadAxisCount] = {};
        bool buttons[kGamepadButtonCount] = {};
    };
    // Backends report every connected pad (1 to kMaxGamepads) at each poll,
    // and a pad that went away as at rest (GamepadState{}). What changed
    // becomes named inputs; ButtonA of any pad also holds the pointer, at
    // the middle of the screen, as the mouse button does.
    void OnGamepad(int pad, const GamepadState& state);

    InputSnapshot input_;

private:
    void SetPointerDown(bool down, Vec2 position);

    std::function<void()> leave_;
    GamepadState pads_[kMaxGamepads];
    bool mouseDown_ = false;
    unsigned padHolds_ = 0;  // bit p-1: pad p holds the pointer
    bool hidden_ = false;
    bool holdRequested_ = false;
};


// Opens a resizable window with an OpenGL 3.3 core context and vsync. With no
// display (or no GL 3.3) it returns null and sets *error to one line that
// names the cause and points to --headless.
std::unique_ptr<Platform> CreateDesktopPlatform(const PlatformConfig& config, std::string* error);

// No window. With config.offscreenGraphics it tries an EGL context without a
// surface (Mesa's surfaceless platform, then the default display); when that
// fails the platform still works with GraphicsApi::None. Never fails.
std::unique_ptr<Platform> CreateHeadlessPlatform(const PlatformConfig& config);

struct RenderContext;
// What the renderer needs of `p`'s graphics context (its loader is valid while
// `p` lives).
RenderContext RenderContextOf(const Platform& p);

}  // namespace engine
