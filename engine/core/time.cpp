/*
 * Advances an engine's clock by one frame and forwards the static Time calls to the clock of the
 * current engine, which is looked up again on each call.
 */
#include "engine/core/time.h"

#include "engine/core/engine.h"

namespace engine {

void Clock::BeginFrame(float unscaledDt) {
    // Negated so that NaN counts as 0 too; once added, it would stay in both sums.
    if (!(unscaledDt >= 0)) unscaledDt = 0;
    unscaledDt_ = unscaledDt;
    // A 0.02 s frame at scale 0.5 adds 0.01 to time_ but 0.02 to real_; scale 0 stops only time_.
    dt_ = unscaledDt * scale_;
    time_ += dt_;
    real_ += unscaledDt;
    ++frames_;
}

namespace {
Clock& clock() { return Engine::CurrentFor("Time").clock(); }
}  // namespace

float Time::deltaTime() { return clock().deltaTime(); }
float Time::unscaledDeltaTime() { return clock().unscaledDeltaTime(); }
float Time::fixedDeltaTime() { return clock().fixedDeltaTime(); }
float Time::timeScale() { return clock().timeScale(); }
void Time::SetTimeScale(float s) { clock().SetTimeScale(s); }
double Time::time() { return clock().time(); }
double Time::realtimeSinceStartup() { return clock().realtimeSinceStartup(); }
int64_t Time::frameCount() { return clock().frameCount(); }
bool Time::inFixedStep() { return clock().inFixedStep(); }
void Time::BeginFrame(float unscaledDt) { clock().BeginFrame(unscaledDt); }
void Time::SetInFixedStep(bool inside) { clock().SetInFixedStep(inside); }
void Time::SetFixedDeltaTime(float dt) { clock().SetFixedDeltaTime(dt); }
void Time::Reset() { clock().Reset(); }

}  // namespace engine
