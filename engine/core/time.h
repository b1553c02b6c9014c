// Frame timing. All values in seconds.
//
// Real time is the sum of the unscaled frame times handed to the engine, so a
// run with fixed frame times is repeatable to the bit.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    // Scaled duration of the current frame; inside a physics step the fixed step.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float timeScale();
    // Negative values are treated as 0.
    static void SetTimeScale(float scale);
    // Scaled time since start.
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
