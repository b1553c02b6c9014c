#include "engine/anim/anim_module.h"

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"

namespace engine {

ENGINE_MODULE(AnimationModule);

AnimationModule::AnimationModule() : engine_(Engine::Current()) {}

AnimationModule* AnimationModule::Install(Engine& engine) {
    if (auto* m = engine.GetModule<AnimationModule>()) return m;
    auto m = std::make_unique<AnimationModule>();
    m->engine_ = &engine;
    return static_cast<AnimationModule*>(engine.AddModule(std::move(m)));
}

AnimationModule* AnimationModule::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetModule<AnimationModule>() : nullptr;
}

void AnimationModule::AfterUpdate(float deltaTime) {
    World* world = engine_ ? &engine_->world() : nullptr;
    // Sampling runs no game code, so the registry can't change under the loop.
    for (Animation* a : Animation::All()) {
        GameObject* g = a->gameObject();
        if (g && g->world() == world && a->IsActiveAndEnabled()) a->Advance(deltaTime);
    }
    tweens_.Advance(deltaTime);
}

}  // namespace engine
