// Haptic feedback and the device's plain vibration.
//
// The engine knows no device of its own: a platform installs a backend (a
// phone's haptics service, the browser's vibration call) and every request
// is also written to the log at debug level and kept in a short record that
// tests read. Without a backend a request is only logged and recorded.
// The backend and the record are each engine's own (Engine::haptics()); the
// static Haptics works on the current engine's.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Kinds of feedback, numbered as scene files and game code give them.
enum class HapticType : int {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    RigidImpact = 7,
    SoftImpact = 8,
    None = 9,
};

// "selection", "success", ... "none"; "unknown" for a number outside 0..9.
const char* HapticTypeName(HapticType type);

// The haptics of the current engine (Engine::Current()); each call throws
// std::logic_error when there is no engine.
class Haptics {
public:
    // What a platform plugs in. Either may be empty.
    struct Backend {
        // One feedback of a kind; never called for HapticType::None.
        std::function<void(HapticType)> play;
        // The device's standard vibration.
        std::function<void()> vibrate;
    };

    // Plays one feedback with the default options: no plain vibration where
    // the device has no haptics, no gamepad rumble, any controller. A number
    // outside 0..9 is recorded and logged but not passed to the backend.
    static void Play(HapticType type);
    // The device's standard vibration, once.
    static void Vibrate();

    // Replaces the backend; pass {} to remove it.
    static void SetBackend(Backend backend);

    // The most recent requests, oldest first (at most kRecordLimit, so a long
    // session does not grow it without bound).
    static constexpr size_t kRecordLimit = 1024;
    static const std::vector<HapticType>& Played();
    // How many Vibrate() calls since the last ClearRecord().
    static int VibrateCount();
    static void ClearRecord();
};

// One engine's haptics: its backend and the record of what was asked for.
class HapticsState {
public:
    // The record's room is made here, with the engine, so no feedback of
    // play takes memory from the heap.
    HapticsState();

    void Play(HapticType type);
    void Vibrate();
    void SetBackend(Haptics::Backend backend) { backend_ = std::move(backend); }
    const std::vector<HapticType>& played() const { return played_; }
    int vibrateCount() const { return vibrations_; }
    void ClearRecord();

private:
    Haptics::Backend backend_;
    std::vector<HapticType> played_;
    int vibrations_ = 0;
};

}  // namespace engine
