#include "engine/core/time.h"

namespace engine {
namespace {
struct Clock {
    float dt = 0, unscaledDt = 0, fixedDt = 0.02f, scale = 1;
    double time = 0, real = 0;
    int64_t frames = 0;
    bool inFixed = false;
} clock;
}  // namespace

float Time::deltaTime() { return clock.inFixed ? clock.fixedDt : clock.dt; }
float Time::unscaledDeltaTime() { return clock.unscaledDt; }
float Time::fixedDeltaTime() { return clock.fixedDt; }
float Time::timeScale() { return clock.scale; }
void Time::SetTimeScale(float s) { clock.scale = s > 0 ? s : 0; }
double Time::time() { return clock.time; }
double Time::realtimeSinceStartup() { return clock.real; }
int64_t Time::frameCount() { return clock.frames; }
bool Time::inFixedStep() { return clock.inFixed; }

void Time::BeginFrame(float unscaledDt) {
    if (!(unscaledDt >= 0)) unscaledDt = 0;
    clock.unscaledDt = unscaledDt;
    clock.dt = unscaledDt * clock.scale;
    clock.time += clock.dt;
    clock.real += unscaledDt;
    ++clock.frames;
}
void Time::SetInFixedStep(bool inside) { clock.inFixed = inside; }
void Time::SetFixedDeltaTime(float dt) { clock.fixedDt = dt > 0 ? dt : 0.02f; }
void Time::Reset() { clock = Clock{}; }

}  // namespace engine
