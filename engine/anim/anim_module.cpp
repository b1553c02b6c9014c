#include "engine/anim/anim_module.h"

#include <algorithm>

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

void AnimationModule::ReserveStorage() {
    // Effects start a few tweens each (the camera shake ten a second), and
    // finished ones leave the list in the frame they end.
    tweens_.Reserve(std::max<size_t>(64, 2 * tweens_.ActiveCount()));
}

}  // namespace engine
