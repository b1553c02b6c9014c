// Haptics on navigator.vibrate. Browsers only vibrate after the page's first
// user activation (a lifted finger, a click, a key; not a finger still held
// down) and log an error for a call before it, so none is made until then;
// some (Safari) lack the call.
#include <emscripten/emscripten.h>

#include <vector>

#include "engine/core/haptics.h"
#include "engine/platform/web_platform.h"

namespace engine {

namespace {

// `pattern` is `count` ints: on, off, on... milliseconds.
EM_JS(void, crush_vibrate, (const int* pattern, int count), {
    if (typeof navigator === "undefined" || typeof navigator.vibrate !== "function") return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    var p = [];
    for (var i = 0; i < count; ++i) p.push(HEAP32[(pattern >> 2) + i]);
    try {
        navigator.vibrate(p);
    } catch (e) {
    }
});

void Vibrate(const std::vector<int>& pattern) { crush_vibrate(pattern.data(), static_cast<int>(pattern.size())); }

// A phone's haptic kinds as short pulses: impacts by strength, outcomes as rhythms.
std::vector<int> Pattern(HapticType type) {
    switch (type) {
        case HapticType::Selection: return {8};
        case HapticType::Success: return {15, 60, 25};
        case HapticType::Warning: return {30, 80, 30};
        case HapticType::Failure: return {40, 60, 40, 60, 60};
        case HapticType::LightImpact: return {12};
        case HapticType::MediumImpact: return {22};
        case HapticType::HeavyImpact: return {35};
        case HapticType::RigidImpact: return {18};
        case HapticType::SoftImpact: return {28};
        case HapticType::None: break;
    }
    return {};
}

}  // namespace

Haptics::Backend WebHapticsBackend() {
    Haptics::Backend b;
    b.play = [](HapticType type) {
        std::vector<int> p = Pattern(type);
        if (!p.empty()) Vibrate(p);
    };
    // A phone's standard buzz.
    b.vibrate = [] { Vibrate({400}); };
    return b;
}

}  // namespace engine
