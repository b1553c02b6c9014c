#include "engine/anim/anim_module.h"

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"

namespace engine {

ENGINE_MODULE(AnimationModule);

AnimationModule* AnimationModule::Install(Engine& engine) {
    if (auto* m = engine.GetModule<AnimationModule>()) return m;
    return static_cast<AnimationModule*>(engine.AddModule(std::make_unique<AnimationModule>(engine)));
}

AnimationModule* AnimationModule::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetModule<AnimationModule>() : nullptr;
}

void AnimationModule::AfterUpdate(float deltaTime) {
    // Sampling runs no game code, so the index can't change under the loop.
    for (Animation* a : engine().world().Components<Animation>())
        if (a->IsActiveAndEnabled()) a->Advance(deltaTime);
    tweens_.Advance(deltaTime);
}

}  // namespace engine
