#include "framework/pooling/pool_installer.h"

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "framework/pooling/pool.h"
#include "framework/pooling/pooling_system.h"

namespace Brastel::Pooling {

ENGINE_REGISTER(PoolInstaller) {
    t.Field("usePooling", &PoolInstaller::usePooling);
    t.Field("baseCapacity", &PoolInstaller::baseCapacity);
    t.Field("loadingPath", &PoolInstaller::loadingPath);
    t.ExecutionOrder(10);
    t.Check([](const PoolInstaller& p) -> engine::ValueProblem {
        if (p.baseCapacity > Pool::MaxCapacity)
            return {"/baseCapacity",
                    "at most " + std::to_string(Pool::MaxCapacity) + " copies, got " + std::to_string(p.baseCapacity)};
        return {};
    });
}

void PoolInstaller::Start() {
    if (!usePooling) return;
    std::vector<Pool*> pools = engine::Assets::LoadAll<Pool>(loadingPath);
    // A mistyped folder would otherwise only show up at the first hand-out.
    if (pools.empty()) engine::Log::Warning("PoolInstaller: no Pool assets in '" + loadingPath + "'");
    PoolingSystem::Init(pools, baseCapacity);
}

}  // namespace Brastel::Pooling
