// The animation service: after the components' Update it samples every
// playing Animation, then advances the tweens (so a tween on a bone wins over
// the clip in that frame).
//
// Registered with the engine's module list (Engine::InstallModules adds it);
// AnimationModule::Install adds it to one engine by hand (tests).
#pragma once

#include "engine/anim/tween_runner.h"
#include "engine/core/engine.h"

namespace engine {

class AnimationModule final : public Module {
public:
    explicit AnimationModule(Engine& engine) : Module(engine) {}

    // Adds the module to `engine` unless it has one; returns the engine's module.
    static AnimationModule* Install(Engine& engine);
    // The module of Engine::Current(); null when there is none.
    static AnimationModule* Current();

    const char* Name() const override { return "anim"; }
    void AfterUpdate(float deltaTime) override;
    void ReserveStorage() override;

    TweenRunner& tweens() { return tweens_; }

private:
    TweenRunner tweens_;
};

}  // namespace engine
