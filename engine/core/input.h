// Player input as the game reads it, one frame at a time.
//
// The platform (or a script) pushes events before Engine::Frame; the edges
// ("went down this frame") are cleared at the end of the frame. Pointer
// positions are in screen pixels with the origin at the bottom left, y up.
// The primary pointer is mouse button 0 or the first touch.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/math.h"

namespace engine {

// One platform-side call into Input, as made: what a recording keeps and a
// replay makes again.
struct InputCall {
    enum class Kind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp, Axis, ButtonDown, ButtonUp };
    Kind kind = Kind::PointerMove;
    Vec2 pos;          // pointer calls
    int button = 0;    // PointerDown, PointerUp
    std::string name;  // keys, axes, buttons
    float value = 0;   // Axis
};

class Input {
public:
    // Button 0 is the primary pointer; 1 and 2 are the other mouse buttons.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetMouseButton(int button);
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
    // Makes `call` as if the platform made it.
    static void Apply(const InputCall& call);
    // Sees every platform-side call before it takes effect (a move to where
    // the pointer already is is left out: it changes nothing); empty: none.
    static void SetObserver(std::function<void(const InputCall&)> observer);
    // Clears the per-frame edges (called by the engine at the end of a frame).
    static void EndFrame();
    static void Reset();
};

// Screen size in pixels (the drawable area).
class Screen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);
    // Device pixels per layout pixel (web); 1 on the desktop.
    static float dpiScale();
    static void SetDpiScale(float s);
};

}  // namespace engine
