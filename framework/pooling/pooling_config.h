// Pool settings as a configuration asset. The pooling system itself reads none
// of it: the installer loads the Pool assets of its folder directly.
#pragma once

#include <vector>

#include "engine/core/assets.h"
#include "framework/pooling/pool.h"

namespace Brastel::Pooling {

class PoolingConfig : public engine::Asset {
    ENGINE_OBJECT(PoolingConfig, engine::Asset)
public:
    int defaultCapacity = 16;
    std::vector<Pool*> pools;  // assets, not owned

    int Capacity() const { return defaultCapacity; }
    const std::vector<Pool*>& Pools() const { return pools; }
};

}  // namespace Brastel::Pooling
