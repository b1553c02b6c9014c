// The sound service: plays clips on voices, with a master volume and mute,
// and lowers ("ducks") the music while effects sound.
//
// Every voice is also kept as plain data with its own clock (the sum of the
// unscaled frame times since it started), so what plays, when it ends and how
// loud the music is come out the same with a device, without one (headless,
// CI, a machine without sound, or CRUSH_NO_AUDIO set) and in a browser that
// has not yet let the page make sound. Nothing here reads or moves the
// engine's random generator or the world, so a game runs frame for frame the
// same with or without this module; pitch variation uses a generator of its
// own with a fixed seed.
//
// Registered with the engine's module list (Engine::InstallModules adds it
// silent); the runner then calls OpenDevice where the platform has sound.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace engine {

class AudioClip;
class AudioSource;

// One request to play, as tests read it back.
struct PlayedSound {
    std::string clip;      // asset path (or empty for a clip made in code)
    int64_t frame = 0;     // Engine::framesRun() when it started
    float gain = 1;        // the request's own volume, before master, mute and ducking
    float pitch = 1;
    bool loop = false;
    bool audible = true;   // false when it started muted
};

// How the runner wants sound.
struct AudioDeviceOptions {
    // Let the frames wait for the wall clock, one frame time each, so a device
    // that writes to a file (a headless recording) hears every sound at the
    // moment of its frame. For headless recordings only: a window's loop is
    // paced by the display.
    bool paceFrames = false;
};

class AudioModule final : public Module {
public:
    explicit AudioModule(Engine& engine);
    ~AudioModule() override;

    static AudioModule* Install(Engine& engine);
    // The module of Engine::Current(); null when there is none.
    static AudioModule* Current();

    // CRUSH_NO_AUDIO is set (any value but "" or "0"): the runner leaves the
    // module out.
    static bool Disabled();
    // ALSOFT_CONF names a sound configuration: a run without a window still
    // opens the device, which that configuration sends to a file.
    static bool RecordingRequested();

    // Opens the system's default device. False (and the module stays silent,
    // with one warning in the log) when there is none. Never throws. Looping
    // voices of sources already playing start on it from their beginning;
    // one-shots already playing stay silent.
    bool OpenDevice(const AudioDeviceOptions& options = {});
    bool hasDevice() const;

    // Master volume, 0..1, applied to every voice.
    void SetMasterVolume(float volume);
    float masterVolume() const { return master_; }
    // Silences every voice (they go on playing inaudibly, so unmuting in the
    // middle of the music picks it up where it is). Stored in the preference
    // store under kMutedKey, so it holds in the next run.
    void SetMuted(bool muted);
    bool muted() const { return muted_; }
    // Holds what the device plays where it is, or plays it on: the runner
    // suspends sound while the player is away from the window. The voices'
    // clocks are the frames' times, which stand still meanwhile.
    void SetSuspended(bool suspended);
    bool suspended() const { return suspended_; }
    static constexpr const char* kMutedKey = "soundMuted";

    // Music level while effects play (0..1), and how fast it goes down and
    // back up, in seconds.
    float duckLevel = 0.35f;
    float duckAttack = 0.05f;
    float duckRelease = 0.5f;
    float duckFactor() const { return duck_; }

    // Mix ceiling, a fraction of full scale: while the voices' peaks at their
    // gains add up to more, every voice is turned down by the same factor so
    // that they add up to this, and back up as voices end. Peaks added up
    // are the loudest the voices can ever sum to, so the output never reaches
    // full scale however many sounds pile up (rapid taps, a crush over the
    // music).
    float mixCeiling = 0.89f;
    // The factor the ceiling applies now (1: the voices fit under it).
    float mixScale() const { return mixScale_; }

    // A one-shot: plays `clip` once at `volume` (0..1) and `pitch` (1 = as
    // recorded; 2 = an octave up and half as long), whatever becomes of the
    // caller. `jitter` widens the pitch at random by up to that fraction either
    // way. Returns the voice's id (0 when nothing was played: no clip).
    uint32_t PlayOneShot(const AudioClip* clip, float volume = 1, float pitch = 1, float jitter = 0);

    // Voices of sources (AudioSource): `owner` stops them when it goes. A
    // `ducked` voice is lowered while any other voice plays.
    uint32_t Play(const AudioClip* clip, float volume, float pitch, bool loop, bool ducked, const AudioSource* owner);
    void Stop(uint32_t voice);
    void StopAllOf(const AudioSource* owner);
    void SetVoiceVolume(uint32_t voice, float volume);
    bool IsPlaying(uint32_t voice) const;
    int playingVoices() const;

    // The most recent requests, oldest first, at most kRecordLimit.
    static constexpr size_t kRecordLimit = 1024;
    const std::vector<PlayedSound>& played() const { return played_; }
    void ClearRecord() {
        for (PlayedSound& p : played_) spareTexts_.push_back(std::move(p.clip));
        played_.clear();
    }

    const char* Name() const override { return "audio"; }
    void BeginFrame() override;
    void AfterUpdate(float deltaTime) override;
    void EndOfFrame() override;
    // Reads the stored mute again before each scene, so the scene's
    // components start with it.
    void SceneUnloading() override;

    // What a device does; the OpenAL one lives in openal_device.cpp.
    class Device;

private:
    struct Voice {
        uint32_t id = 0;
        const AudioClip* clip = nullptr;
        float volume = 1;
        float pitch = 1;
        bool loop = false;
        bool ducked = false;
        const AudioSource* owner = nullptr;
        double seconds = 0;  // length at its pitch (kept: the clip may go first)
        double age = 0;      // seconds of unscaled frame time since it started
        int deviceVoice = -1;
        float peak = 0;  // the clip's (kept: the clip may go first)
    };
    uint32_t Start(const AudioClip* clip, float volume, float pitch, bool loop, bool ducked, const AudioSource* owner);
    float GainOf(const Voice& v) const;
    float GainBeforeCeiling(const Voice& v) const;
    // Sets mixScale_ for the voices playing and `starting` (may be null) and
    // hands a changed gain to the device.
    void ApplyMixCeiling(const Voice* starting);
    void Release(Voice& v);
    Voice* Find(uint32_t id);
    void Record(const PlayedSound& p, const std::string& clip);  // p.clip empty
    const Voice* Find(uint32_t id) const;
    void LoadMutedPreference();

    Engine* engine_;
    std::unique_ptr<Device> device_;
    bool suspended_ = false;
    std::vector<Voice> voices_;
    std::vector<PlayedSound> played_;
    // Texts for the record's entries, made before they are needed.
    std::vector<std::string> spareTexts_;
    static constexpr size_t kRecordTextBytes = 48;
    uint32_t nextId_ = 1;
    float master_ = 1;
    bool muted_ = false;
    float duck_ = 1;
    float mixScale_ = 1;
    std::minstd_rand pitchRandom_{0x5eed};
    AudioDeviceOptions options_;
    std::chrono::steady_clock::time_point paceStart_;
    double pacedSeconds_ = 0;
};

}  // namespace engine
