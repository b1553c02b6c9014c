// Runs the engine on a platform, the same way everywhere: each frame polls
// the platform, hands its input to the engine, works out the frame time, runs
// the engine frame and presents it. The platform decides only when frames
// come (a desktop or headless loop, the browser's animation frame) and which
// services its place has (the preference store's backend, haptics, the
// analytics sink), which the runner installs into the engine at start.
//
// Main thread only. One runner a process at a time: it owns the engine and
// the platform and installs process-wide services.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/platform.h"
#include "engine/host/replay.h"

namespace engine {

struct RunConfig {
    // Folder the asset paths are relative to.
    std::string assetRoot = "assets";
    uint64_t seed = 0;  // of the engine's random generator
    // Seconds each frame advances the game. Unset: the platform's default
    // (headless: 1/60), else the time the last frame took on the clock, at
    // most kMaxFrameSeconds.
    std::optional<float> frameTime;
    // Stop after this many frames; unset: when the engine quits or the
    // window closes.
    std::optional<long long> frames;
    // Analytics lines go to this file (truncated at start); empty: to the
    // platform's sink.
    std::string analyticsFile;
    // A PNG of the last frame: written after the run where the platform
    // presents; headless, the last of `frames` is drawn offscreen for it
    // (nothing is drawn before) and a run that ends earlier writes none.
    std::string screenshot;
    // The preference store lives in memory only, whatever the platform's
    // backend (a replay starts from the store it recorded, and keeps nothing).
    bool memoryPrefs = false;
    // Seconds of load steps (Runner::AddLoadStep) run in one go at most,
    // where the platform must get control back often (a web page: its
    // browser draws nothing and takes no input while the program runs);
    // the step that crosses it ends the stretch. Unset: all at the first Step.
    std::optional<double> loadSlice;
};

class Runner {
public:
    // A longer gap between frames (a hidden tab, a debugger pause, a slow
    // start) is played as this long, so the game never jumps.
    static constexpr double kMaxFrameSeconds = 0.1;

    explicit Runner(RunConfig config);
    // Shuts the engine down (OnApplicationQuit to every component), releases
    // the assets and the GPU objects, then closes the platform.
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Makes the run ready: makes the engine, then seeds its random
    // generator, sets its asset root,
    // opens the analytics file, makes the platform with `makePlatform`,
    // installs its services, starts rendering where it presents (and
    // switches the render module off where it does not, and where no
    // screenshot is asked for either leaves pictures to be decoded at their
    // first use: Assets::DecodeAtFirstUse), sets the
    // screen size and builds the engine with every registered module.
    // The sound device, where the platform has sound, opens before the
    // first frame that the platform allows sound (Platform::SoundAllowed).
    // With a config().loadSlice, everything from the rendering's start on
    // is the first load step instead (AddLoadStep), and the engine has its
    // modules only once it has run.
    // `makePlatform` reports its own failure and returns null. Returns 0
    // when ready, else the exit status: 2 when the analytics file can't be
    // opened (logged), 1 without a platform.
    int Start(const std::function<std::unique_ptr<Platform>()>& makePlatform);

    // Start-up work to do before the first frame (the first scene, loaded in
    // pieces): each step runs again until it returns false, the steps in the
    // order added, in stretches of config().loadSlice, one at each Step;
    // no frame runs (nor counts) until the last is done. A step that throws
    // ends the run as a frame that throws does. Steps run with the engine
    // current and may add more.
    void AddLoadStep(std::function<bool()> step);
    // Load steps are still to run.
    bool loading() const { return !loadSteps_.empty(); }

    // Valid after a successful Start.
    bool started() const { return engine_ != nullptr; }
    const RunConfig& config() const { return config_; }
    Engine& engine() { return *engine_; }
    const Engine& engine() const { return *engine_; }
    Platform& platform() { return *platform_; }
    const Platform& platform() const { return *platform_; }

    // Runs frames with the platform's driver until the run is over, then
    // ends it (see onLeave). Returns the exit status: 0, 1 after a frame
    // failed, 2 when the screenshot could not be written. On the web it
    // returns 0 at once and the page runs the frames.
    int Run();

    // One frame: false when the run is over (then it does nothing). While
    // the platform is Away it runs no frame: game time stands still.
    bool Step();

    // Holds the game paused (time scale 0, which the HUD shows), its sound
    // suspended, until the next tap, key or pad button, which goes to no one
    // else, or until Resume; the runner holds it so by itself when the
    // player comes back after the platform was Away, or when the platform
    // asks (Platform::TakeHoldRequest: a window that lost the focus). Between
    // frames; a replay records the pause.
    void Hold();
    void Resume();
    bool held() const { return held_; }
    long long framesRun() const { return frames_; }
    bool over() const { return over_; }

    // Before each frame's poll, and after each frame is presented with the
    // number of frames run so far; returning true ends the run there.
    std::function<void()> beforeFrame;
    std::function<bool(long long framesRun)> afterFrame;
    // The player leaves: the run ends (the window closed, the engine quit,
    // the frames are done) or the page is hidden or closed, which may happen
    // more than once. Called between frames, before the engine shuts down;
    // where the game saves what must outlive the process.
    std::function<void()> onLeave;
    // A frame threw: the message is logged, then handed here, and the run ends.
    std::function<void(const std::string& message)> onError;

    // Recording this run, or replaying one (replay.h); set before the first
    // frame, owned by the caller, outliving the run. A replay gives every
    // frame its time and input (the platform's pointer and keys are not
    // fed), and a checkpoint that differs ends the run.
    ReplayRecorder* recorder = nullptr;
    FrameSource* replay = nullptr;

private:
    bool Continues() const;
    // Start's part from the rendering's start on.
    void StartEngine();
    // One stretch of load steps.
    void Load();
    float FrameTime(double now) const;
    void End();
    // Opens the sound device once the platform has sound and allows it.
    void OpenSound();
    // Drops the GPU objects while the context is lost and makes them again
    // when it is back; throws when it came back unusable.
    void FollowGraphics();
    void SuspendSound(bool suspended);
    // The platform's input as the game gets it: during a hold, and for the
    // pointer that ended one until it is lifted, no presses.
    const InputSnapshot& GameInput(const InputSnapshot& polled);

    RunConfig config_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Engine> engine_;
    double lastTime_ = 0;
    long long frames_ = 0;
    bool stopped_ = false;
    bool over_ = false;
    int status_ = 0;
    bool wasAway_ = false;
    bool soundPending_ = false;  // the device opens once the platform allows sound
    bool graphicsDropped_ = false;
    bool held_ = false;
    float heldScale_ = 1;  // the time scale to go back to
    bool swallowing_ = false;
    InputSnapshot gameInput_;
    std::vector<std::function<bool()>> loadSteps_;
};

// The header of a recording of `runner`'s run, started now (before its
// first frame, its scenes set): this build, the platform, `sceneFile` (the
// scene list as the player named it, "" for the built-in one), the engine's
// scene list, the seed, the preference store and the screen size.
ReplayHeader RecordingHeader(Runner& runner, const std::string& sceneFile);

}  // namespace engine
