// Player input as the game reads it, one frame at a time.
//
// The platform (or a script) pushes events before Engine::Frame; the edges
// ("went down this frame") are cleared at the end of the frame. Pointer
// positions are in screen pixels with the origin at the bottom left, y up.
// The primary pointer is mouse button 0 or the first touch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/math.h"

namespace engine {

// The named inputs of a gamepad, which the platforms report and the game
// reads as NAME, a space and the pad's number from 1: "LeftStickY 3",
// "ButtonA 1" (GamepadInputName). Axes run from -1 to 1, +1 right and up;
// the triggers from 0 (released) to 1. The D-pad is the DPad axes.
inline constexpr const char* kGamepadAxes[] = {"DPadX",       "DPadY",       "TriggerL",   "TriggerR",
                                               "RightStickX", "RightStickY", "LeftStickX", "LeftStickY"};
inline constexpr const char* kGamepadButtons[] = {"ButtonA", "ButtonB", "ButtonX", "ButtonY", "LB", "RB"};
inline constexpr int kGamepadAxisCount = 8;
inline constexpr int kGamepadButtonCount = 6;
// Pads numbered 1 to kMaxGamepads.
inline constexpr int kMaxGamepads = 8;
inline std::string GamepadInputName(const char* input, int pad) { return std::string(input) + " " + std::to_string(pad); }

// One platform-side call into an InputState, as made: what a recording
// keeps and a replay makes again.
// Pointer buttons told apart: 0 (the primary: left button, first touch) to 2.
inline constexpr int kPointerButtons = 3;

struct InputCall {
    enum class Kind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp, Axis, ButtonDown, ButtonUp };
    Kind kind = Kind::PointerMove;
    Vec2 pos;          // pointer calls
    int button = 0;    // PointerDown, PointerUp
    std::string name;  // keys, axes, buttons
    float value = 0;   // Axis
};

// One engine's input (Engine::input()); the game reads it through Input.
class InputState {
public:
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    bool GetMouseButton(int button) const;
    // Presses of `button` so far (0 for a button that doesn't exist): tells
    // that a press came and went between two looks, edges and all.
    int64_t pressCount(int button) const { return button >= 0 && button < kPointerButtons ? presses_[button] : 0; }
    Vec3 mousePosition() const { return {pointer_.x, pointer_.y, 0}; }
    int touchCount() const { return held_[0] ? 1 : 0; }
    bool GetKeyDown(const std::string& key) const { return keysDown_.count(key) > 0; }
    bool GetKey(const std::string& key) const { return keysHeld_.count(key) > 0; }
    float GetAxis(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const { return buttonsDown_.count(name) > 0; }
    bool GetButton(const std::string& name) const { return buttonsHeld_.count(name) > 0; }

    void PointerDown(Vec2 pos, int button = 0);
    void PointerUp(Vec2 pos, int button = 0);
    void PointerMove(Vec2 pos);
    void KeyDown(const std::string& key);
    void KeyUp(const std::string& key);
    void SetAxis(const std::string& name, float value);
    void ButtonDown(const std::string& name);
    void ButtonUp(const std::string& name);
    void EndFrame();
    // Forgets everything but the observer.
    void Reset();
    // A key or pad button held, or an axis away from 0.
    bool KeysButtonsOrAxesHeld() const;

    // Makes `call` as if the platform made it.
    void Apply(const InputCall& call);
    // Sees every platform-side call before it takes effect (a move to where
    // the pointer already is, or the release of what isn't held, is left
    // out: it changes nothing); empty: none.
    void SetObserver(std::function<void(const InputCall&)> observer) { observer_ = std::move(observer); }

private:
    bool held_[kPointerButtons] = {};
    bool down_[kPointerButtons] = {};
    bool up_[kPointerButtons] = {};
    int64_t presses_[kPointerButtons] = {};
    Vec2 pointer_;
    std::unordered_set<std::string> keysHeld_, keysDown_, buttonsHeld_, buttonsDown_;
    std::unordered_map<std::string, float> axes_;
    std::function<void(const InputCall&)> observer_;

    void Observe(InputCall::Kind kind, Vec2 pos, int button, const std::string* name, float value);
};

// The input of the current engine (Engine::Current()).
class Input {
public:
    // Button 0 is the primary pointer; 1 and 2 are the other mouse buttons.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetMouseButton(int button);
    static int64_t PressCount(int button);
    static Vec3 mousePosition();
    // Number of fingers down (0 or 1 on a mouse).
    static int touchCount();

    // Keys by name: "Space", "Escape", "Enter", "A".."Z", "0".."9" (number row),
    // "Left", "Right", "Up", "Down".
    static bool GetKeyDown(const std::string& key);
    static bool GetKey(const std::string& key);
    // Named gamepad axes (-1..1) and buttons, e.g. "LeftStickX 1", "ButtonA 2".
    static float GetAxis(const std::string& name);
    static bool GetButtonDown(const std::string& name);
    static bool GetButton(const std::string& name);

    // Platform side.
    static void PointerDown(Vec2 pos, int button = 0);
    static void PointerUp(Vec2 pos, int button = 0);
    static void PointerMove(Vec2 pos);
    static void KeyDown(const std::string& key);
    static void KeyUp(const std::string& key);
    static void SetAxis(const std::string& name, float value);
    static void ButtonDown(const std::string& name);
    static void ButtonUp(const std::string& name);
    // Clears the per-frame edges (called by the engine at the end of a frame).
    static void EndFrame();
    static void Reset();
};

// One engine's screen: the drawable area in pixels (Engine::screen()).
// How far in from each edge the screen is free of the device's cut-outs and
// rounded corners (a notch, a home indicator), pixels.
struct ScreenInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenInsets&) const = default;
};

class ScreenState {
public:
    int width() const { return w_; }
    int height() const { return h_; }
    // Sizes below one pixel become one.
    void SetSize(int width, int height) {
        w_ = width > 0 ? width : 1;
        h_ = height > 0 ? height : 1;
    }
    float dpiScale() const { return dpi_; }
    void SetDpiScale(float s) { dpi_ = s > 0 ? s : 1; }
    // The share of the size, per side (0 < s <= 1), the 3D scene is drawn at
    // before it is stretched over the screen; the 2D layers always draw at the
    // full size. 1 but on a page whose frames run long (RenderScale).
    float sceneScale() const { return scene_; }
    void SetSceneScale(float s) { scene_ = s > 0 && s < 1 ? s : 1; }
    // Where the HUD keeps to: the whole screen but these insets. Negative
    // ones count as 0, and together they leave at least one pixel each way.
    const ScreenInsets& safeInsets() const { return safe_; }
    void SetSafeInsets(const ScreenInsets& insets) { safe_ = insets; }
    // The safe area's left, bottom, width and height, pixels, origin bottom left.
    void SafeArea(int* x, int* y, int* width, int* height) const;

private:
    int w_ = 1080, h_ = 1920;
    ScreenInsets safe_;
    float dpi_ = 1;
    float scene_ = 1;
};

// Screen size in pixels (the drawable area) of the current engine.
class Screen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);
    // Device pixels per layout pixel (web); 1 on the desktop.
    static float dpiScale();
    static void SetDpiScale(float s);
    // See ScreenState::sceneScale.
    static float sceneScale();
    static void SetSceneScale(float s);
    // See ScreenState::SafeArea.
    static void SafeArea(int* x, int* y, int* width, int* height);
};

}  // namespace engine
