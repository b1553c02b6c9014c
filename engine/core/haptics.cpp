#include "engine/core/haptics.h"

#include "engine/core/log.h"

namespace engine {
namespace {

struct HapticsState {
    Haptics::Backend backend;
    std::vector<HapticType> played;
    int vibrations = 0;
};

HapticsState& state() {
    // The record's room is made with the state (when the runner installs its
    // backend, before any frame), not at the first feedback of play.
    static HapticsState s = [] {
        HapticsState made;
        made.played.reserve(Haptics::kRecordLimit);
        return made;
    }();
    return s;
}

bool Known(HapticType type) {
    int n = static_cast<int>(type);
    return n >= 0 && n <= static_cast<int>(HapticType::None);
}

}  // namespace

const char* HapticTypeName(HapticType type) {
    static const char* const names[] = {"selection",     "success",      "warning",      "failure",     "light impact",
                                        "medium impact", "heavy impact", "rigid impact", "soft impact", "none"};
    return Known(type) ? names[static_cast<int>(type)] : "unknown";
}

void Haptics::Play(HapticType type) {
    HapticsState& s = state();
    if (s.played.size() >= kRecordLimit) s.played.erase(s.played.begin());
    s.played.push_back(type);
    if (Log::Wants(LogLevel::Debug))
        Log::Debug(std::string("haptic feedback: ") + HapticTypeName(type) + " (" +
                   std::to_string(static_cast<int>(type)) + ")");
    if (type != HapticType::None && Known(type) && s.backend.play) s.backend.play(type);
}

void Haptics::Vibrate() {
    HapticsState& s = state();
    ++s.vibrations;
    Log::Debug("vibration");
    if (s.backend.vibrate) s.backend.vibrate();
}

void Haptics::SetBackend(Backend backend) { state().backend = std::move(backend); }

const std::vector<HapticType>& Haptics::Played() { return state().played; }

int Haptics::VibrateCount() { return state().vibrations; }

void Haptics::ClearRecord() {
    state().played.clear();
    state().vibrations = 0;
}

}  // namespace engine
