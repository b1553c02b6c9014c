/*
 * Gathers the device events a backend reports into one InputSnapshot per poll. BeginPoll clears
 * the previous poll's edges but keeps what is held, and the On methods then add to the snapshot.
 * The mouse and the gamepads share one pointer: it goes down with the first holder and up with the
 * last.
 */
#include "engine/platform/platform.h"

#include <algorithm>

#include "engine/render/render_device.h"

namespace engine {

namespace {
bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}
}  // namespace

bool InputSnapshot::KeyPressed(std::string_view name) const { return Contains(keysPressed, name); }
bool InputSnapshot::KeyHeld(std::string_view name) const { return Contains(keysHeld, name); }

void Platform::DriveFrames(std::function<bool()> frame) {
    while (frame()) {
    }
}

// Has to run before the poll's events are reported, or their edges would be wiped. A snapshot
// still at its initial 0 by 0 shows resized on the first poll with a real size.
void Platform::BeginPoll(int width, int height) {
    input_.pointer.pressed = false;
    input_.pointer.released = false;
    input_.keysPressed.clear();
    input_.axesChanged.clear();
    input_.buttonsPressed.clear();
    input_.buttonsReleased.clear();
    input_.resized = width != input_.width || height != input_.height;
    input_.width = width;
    input_.height = height;
}

void Platform::OnPointerButton(bool down, Vec2 position) {
    mouseDown_ = down;
    SetPointerDown(mouseDown_ || padHolds_ != 0, position);
}

void Platform::OnGamepad(int pad, const GamepadState& state) {
    if (pad < 1 || pad > kMaxGamepads) return;
    GamepadState& was = pads_[pad - 1];
    // Compares with the pad's last report, so a steady stick adds nothing, and a pad reported at
    // rest releases the buttons it held.
    for (int i = 0; i < kGamepadAxisCount; ++i)
        if (state.axes[i] != was.axes[i]) input_.axesChanged.emplace_back(GamepadInputName(kGamepadAxes[i], pad), state.axes[i]);
    for (int i = 0; i < kGamepadButtonCount; ++i)
        if (state.buttons[i] != was.buttons[i])
            (state.buttons[i] ? input_.buttonsPressed : input_.buttonsReleased)
                .push_back(GamepadInputName(kGamepadButtons[i], pad));
    // Pad 3 has bit value 4. With pads 1 and 3 holding, padHolds_ is 5; when pad 1 lets go it is 4
    // and the pointer stays down.
    const unsigned bit = 1u << (pad - 1);
    const bool holds = state.buttons[0];  // ButtonA
    if (holds != ((padHolds_ & bit) != 0)) {
        padHolds_ = holds ? padHolds_ | bit : padHolds_ & ~bit;
        // The mouse may hold it too: the pointer stays where the mouse has it then.
        const bool down = mouseDown_ || padHolds_ != 0;
        if (down != input_.pointer.down)
            SetPointerDown(down, {static_cast<float>(input_.width) / 2, static_cast<float>(input_.height) / 2});
    }
    was = state;
}

void Platform::SetPointerDown(bool down, Vec2 position) {
    // The position is taken even when the held state stays the same.
    input_.pointer.position = position;
    if (down == input_.pointer.down) return;
    input_.pointer.down = down;
    // A press and release inside one poll both show, so a quick tap is never lost.
    (down ? input_.pointer.pressed : input_.pointer.released) = true;
}

void Platform::OnPointerMove(Vec2 position) { input_.pointer.position = position; }

void Platform::OnKey(const std::string& name, bool down) {
    auto& held = input_.keysHeld;
    auto it = std::find(held.begin(), held.end(), name);
    if (down) {
        // A release leaves this list alone, so a key tapped within one poll is still seen as
        // pressed.
        if (!Contains(input_.keysPressed, name)) input_.keysPressed.push_back(name);
        if (it == held.end()) held.push_back(name);
    } else if (it != held.end()) {
        held.erase(it);
    }
}

RenderContext RenderContextOf(const Platform& p) {
    return {p.Graphics(), p.ProcLoader(), p.HasDefaultFramebuffer()};
}

}  // namespace engine
