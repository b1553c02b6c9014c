// A pool description made in code. It caches no components.
#pragma once

#include <vector>

#include "engine/core/assets.h"
#include "engine/core/reflection_decl.h"
#include "framework/pooling/ipool_data.h"

namespace Brastel::Pooling {

// PoolingSystem::InitPool makes one of these from its arguments and shares its ownership with the
// registry.
class PoolingData : public IPoolData {
    ENGINE_RECORD(PoolingData)
public:
    // A size of 0 or less selects the system's base capacity; a lifetime of 0 means GetData
    // schedules no return.
    PoolingData(engine::Prefab* pooled, int size, bool keepAcrossScenes, float lifetime = 0)
        : capacity(size), poolTime(lifetime), dontDestroy(keepAcrossScenes), prefab(pooled) {}

    int capacity = 0;
    float poolTime = 0;
    bool dontDestroy = false;
    engine::Prefab* prefab = nullptr;  // not owned
    // Left empty by the constructor; until entries are added, RequireCached fails for whatever
    // class is asked for.
    std::vector<engine::Component*> components;

    int Capacity() const override { return capacity; }
    float PoolTime() const override { return poolTime; }
    bool DontDestroy() const override { return dontDestroy; }
    engine::Prefab* Prefab() const override { return prefab; }
    const std::vector<engine::Component*>& Components() const override { return components; }
};

}  // namespace Brastel::Pooling
