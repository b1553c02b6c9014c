#include "engine/platform/platform.h"

#include <algorithm>

namespace engine {

namespace {
bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}
}  // namespace

bool InputSnapshot::KeyPressed(std::string_view name) const { return Contains(keysPressed, name); }
bool InputSnapshot::KeyHeld(std::string_view name) const { return Contains(keysHeld, name); }

void Platform::QueuePointer(bool down, Vec2 position) {
    queued_.push_back({down ? QueuedEvent::PointerDown : QueuedEvent::PointerUp, position, {}});
}
void Platform::QueuePointerMove(Vec2 position) { queued_.push_back({QueuedEvent::PointerMove, position, {}}); }
void Platform::QueueKeyDown(std::string name) { queued_.push_back({QueuedEvent::KeyDown, {}, std::move(name)}); }
void Platform::QueueKeyUp(std::string name) { queued_.push_back({QueuedEvent::KeyUp, {}, std::move(name)}); }

void Platform::BeginPoll(int width, int height) {
    input_.pointer.pressed = false;
    input_.pointer.released = false;
    input_.keysPressed.clear();
    input_.resized = width != input_.width || height != input_.height;
    input_.width = width;
    input_.height = height;
}

void Platform::OnPointerButton(bool down, Vec2 position) {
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
        if (!Contains(input_.keysPressed, name)) input_.keysPressed.push_back(name);
        if (it == held.end()) held.push_back(name);
    } else if (it != held.end()) {
        held.erase(it);
    }
}

void Platform::ApplyQueued() {
    for (const QueuedEvent& e : queued_) {
        switch (e.kind) {
            case QueuedEvent::PointerDown: OnPointerButton(true, e.position); break;
            case QueuedEvent::PointerUp: OnPointerButton(false, e.position); break;
            case QueuedEvent::PointerMove: OnPointerMove(e.position); break;
            case QueuedEvent::KeyDown: OnKey(e.key, true); break;
            case QueuedEvent::KeyUp: OnKey(e.key, false); break;
        }
    }
    queued_.clear();
}

}  // namespace engine
