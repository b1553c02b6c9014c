// A pool description stored as a configuration asset:
//   {"class":"Pool","prefab":"Prefabs/Ball.json","capacity":8,"poolTime":2,
//    "dontDestroy":false,
//    "cachedComponents":[{"asset":"Prefabs/Ball.json","component":"Rigidbody"}]}
// The asset cache owns it (it lives until engine::Assets::Clear).
#pragma once

#include <vector>

#include "engine/core/assets.h"
#include "framework/pooling/ipool_data.h"

namespace Brastel::Pooling {

class Pool : public engine::Asset, public IPoolData {
    ENGINE_OBJECT(Pool, engine::Asset)
public:
    int capacity = 0;  // at most MaxCapacity
    // Copies made up front are made (and later destroyed) in one go: a limit
    // far above any use keeps a typo from stalling the start.
    static constexpr int MaxCapacity = 1000;
    float poolTime = 0;
    bool dontDestroy = false;
    engine::Prefab* prefab = nullptr;
    // Components of the template's objects, cached on every copy by exact class.
    std::vector<engine::Component*> cachedComponents;

    int Capacity() const override { return capacity; }
    float PoolTime() const override { return poolTime; }
    bool DontDestroy() const override { return dontDestroy; }
    engine::Prefab* Prefab() const override { return prefab; }
    const std::vector<engine::Component*>& Components() const override { return cachedComponents; }

    // Authoring command: caches every component of the template's root object
    // (its transform included). Nothing without a template.
    void GetComponents();
};

}  // namespace Brastel::Pooling
