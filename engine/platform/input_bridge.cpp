#include "engine/platform/input_bridge.h"

#include <algorithm>

#include "engine/core/input.h"

namespace engine {

void FeedInput(const InputSnapshot& s) {
    // Keys held last time, to send the releases the snapshot implies.
    static std::vector<std::string> held;
    if (s.width > 0 && s.height > 0) Screen::SetSize(s.width, s.height);
    const PointerState& p = s.pointer;
    if (p.pressed) Input::PointerDown(p.position);
    if (p.released) Input::PointerUp(p.position);
    // Released and pressed again within one poll: it ends held.
    if (p.pressed && p.released && p.down) Input::PointerDown(p.position);
    Input::PointerMove(p.position);
    for (const std::string& k : s.keysPressed) {
        // A tap within one poll still shows as went-down this frame.
        Input::KeyDown(k);
        if (!s.KeyHeld(k)) Input::KeyUp(k);
    }
    for (const std::string& k : held)
        if (!s.KeyHeld(k)) Input::KeyUp(k);
    held = s.keysHeld;
}

}  // namespace engine
