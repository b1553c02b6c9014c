#include "framework/pooling/pool_installer.h"

#include "engine/core/assets.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "framework/pooling/pool.h"
#include "framework/pooling/pooling_system.h"
#include "engine/core/reflection.h"

namespace Brastel::Pooling {

ENGINE_REGISTER(PoolInstaller) {
    t.Field("usePooling", &PoolInstaller::usePooling);
    t.Field("baseCapacity", &PoolInstaller::baseCapacity).Range(0, Pool::MaxCapacity);
    t.Field("loadingPath", &PoolInstaller::loadingPath);
    t.ExecutionOrder(10);
}

namespace {

// The pool descriptions are data of the scene too: one that can't be read
// refuses the scene at load rather than leaving the game without its pools.
void CheckPoolAssets(const engine::SceneContents& scene) {
    for (engine::GameObject* g : scene.objects())
        for (auto& owned : g->components()) {
            auto* installer = dynamic_cast<PoolInstaller*>(owned.get());
            if (!installer || !installer->usePooling) continue;
            try {
                engine::Assets::LoadAll<Pool>(installer->loadingPath);
            } catch (const engine::LoadError& e) {
                scene.Fail(scene.PathOf(installer) + "/loadingPath", e.what());
            }
        }
}

const bool poolCheckAdded = (engine::SceneLoader::AddSceneCheck(&CheckPoolAssets), true);

}  // namespace

void PoolInstaller::Start() {
    if (!usePooling) return;
    std::vector<Pool*> pools = engine::Assets::LoadAll<Pool>(loadingPath);
    // A mistyped folder would otherwise only show up at the first hand-out.
    if (pools.empty()) engine::Log::Warning("PoolInstaller: no Pool assets in '" + loadingPath + "'");
    PoolingSystem::Init(pools, baseCapacity);
}

}  // namespace Brastel::Pooling
