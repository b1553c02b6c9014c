#include "engine/host/input_bridge.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/input.h"

namespace engine {

namespace {
// Keys the platform reported held last time, to send the releases the next
// snapshot implies.
struct BridgeState final : EngineService {
    std::vector<std::string> held;
};
}  // namespace

void FeedInput(const InputSnapshot& s) { FeedInput(Engine::CurrentFor("FeedInput"), s); }

void FeedInput(Engine& engine, const InputSnapshot& s) {
    InputState& in = engine.input();
    if (s.width > 0 && s.height > 0) engine.screen().SetSize(s.width, s.height);
    engine.screen().SetSafeInsets(s.safeInsets);
    const PointerState& p = s.pointer;
    if (p.pressed) in.PointerDown(p.position);
    if (p.released) in.PointerUp(p.position);
    // Released and pressed again within one poll: it ends held.
    if (p.pressed && p.released && p.down) in.PointerDown(p.position);
    in.PointerMove(p.position);
    for (const std::string& k : s.keysPressed) {
        // A tap within one poll still shows as went-down this frame.
        in.KeyDown(k);
        if (!s.KeyHeld(k)) in.KeyUp(k);
    }
    for (const auto& [name, value] : s.axesChanged) in.SetAxis(name, value);
    for (const std::string& b : s.buttonsPressed) in.ButtonDown(b);
    for (const std::string& b : s.buttonsReleased) in.ButtonUp(b);
    std::vector<std::string>& held = engine.Service<BridgeState>().held;
    for (const std::string& k : held)
        if (!s.KeyHeld(k)) in.KeyUp(k);
    held = s.keysHeld;
}

}  // namespace engine
