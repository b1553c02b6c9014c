/*
 * Sends haptic requests to the current engine's HapticsState, which records and logs them before
 * calling the installed backend. The static Haptics functions only look that state up and forward
 * to it, so the record, the vibration count and the backend belong to one engine.
 */
#include "engine/core/haptics.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {
namespace {

bool Known(HapticType type) {
    int n = static_cast<int>(type);
    return n >= 0 && n <= static_cast<int>(HapticType::None);
}

HapticsState& state() { return Engine::CurrentFor("Haptics").haptics(); }

}  // namespace

const char* HapticTypeName(HapticType type) {
    static const char* const names[] = {"selection",     "success",      "warning",      "failure",     "light impact",
                                        "medium impact", "heavy impact", "rigid impact", "soft impact", "none"};
    return Known(type) ? names[static_cast<int>(type)] : "unknown";
}

HapticsState::HapticsState() { played_.reserve(Haptics::kRecordLimit); }

void HapticsState::Play(HapticType type) {
    // Dropping the oldest entry first keeps the size within the room reserved by the constructor:
    // at 1024 entries one goes, then one is added.
    if (played_.size() >= Haptics::kRecordLimit) played_.erase(played_.begin());
    played_.push_back(type);
    if (Log::Wants(LogLevel::Debug))
        Log::Debug(std::string("haptic feedback: ") + HapticTypeName(type) + " (" +
                   std::to_string(static_cast<int>(type)) + ")");
    // None and out-of-range numbers stop here, already recorded; an empty backend function is
    // skipped, since calling it would throw.
    if (type != HapticType::None && Known(type) && backend_.play) backend_.play(type);
}

void HapticsState::Vibrate() {
    ++vibrations_;
    Log::Debug("vibration");
    if (backend_.vibrate) backend_.vibrate();
}

void HapticsState::ClearRecord() {
    played_.clear();
    vibrations_ = 0;
}

void Haptics::Play(HapticType type) { state().Play(type); }
void Haptics::Vibrate() { state().Vibrate(); }
void Haptics::SetBackend(Backend backend) { state().SetBackend(std::move(backend)); }
const std::vector<HapticType>& Haptics::Played() { return state().played(); }
int Haptics::VibrateCount() { return state().vibrateCount(); }
void Haptics::ClearRecord() { state().ClearRecord(); }

}  // namespace engine
