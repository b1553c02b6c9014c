// Frame timing. All values in seconds.
//
// Real time is the sum of the unscaled frame times handed to the engine, so a
// run with fixed frame times is repeatable to the bit.
#pragma once

#include <cstdint>

namespace engine {

// One engine's clock (Engine::clock()); the game reads it through Time.
class Clock {
public:
    // Scaled duration of the current frame; inside a physics step the fixed step.
    float deltaTime() const { return inFixed_ ? fixedDt_ : dt_; }
    float unscaledDeltaTime() const { return unscaledDt_; }
    float fixedDeltaTime() const { return fixedDt_; }
    float timeScale() const { return scale_; }
    // Negative values are treated as 0.
    void SetTimeScale(float scale) { scale_ = scale > 0 ? scale : 0; }
    // Scaled time since start.
    double time() const { return time_; }
    double realtimeSinceStartup() const { return real_; }
    int64_t frameCount() const { return frames_; }
    bool inFixedStep() const { return inFixed_; }

    // Engine side.
    void BeginFrame(float unscaledDt);
    void SetInFixedStep(bool inside) { inFixed_ = inside; }
    void SetFixedDeltaTime(float dt) { fixedDt_ = dt > 0 ? dt : 0.02f; }
    void Reset() { *this = Clock{}; }

    // Everything the clock holds between frames (seconds; frames counted),
    // so a run can go on from a moment of another (a replay that starts at
    // a level start mid-run).
    struct State {
        float dt = 0, unscaledDt = 0, fixedDt = 0.02f, scale = 1;
        double time = 0, real = 0;
        int64_t frames = 0;
    };
    State state() const { return {dt_, unscaledDt_, fixedDt_, scale_, time_, real_, frames_}; }
    void SetState(const State& s) {
        dt_ = s.dt, unscaledDt_ = s.unscaledDt, fixedDt_ = s.fixedDt, scale_ = s.scale;
        time_ = s.time, real_ = s.real, frames_ = s.frames;
    }

private:
    float dt_ = 0, unscaledDt_ = 0, fixedDt_ = 0.02f, scale_ = 1;
    double time_ = 0, real_ = 0;
    int64_t frames_ = 0;
    bool inFixed_ = false;
};

// The clock of the current engine (Engine::Current()).
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static double time();
    static double realtimeSinceStartup();
    static int64_t frameCount();
    static bool inFixedStep();

    // Engine side.
    static void BeginFrame(float unscaledDt);
    static void SetInFixedStep(bool inside);
    static void SetFixedDeltaTime(float dt);
    static void Reset();
};

}  // namespace engine
