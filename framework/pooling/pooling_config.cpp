/*
 * Registers the default capacity and the pool list with the engine's reflection, as fields and as
 * getter-backed properties.
 */
#include "framework/pooling/pooling_config.h"
#include "engine/core/reflection.h"

namespace Brastel::Pooling {

ENGINE_REGISTER(PoolingConfig) {
    t.Field("defaultCapacity", &PoolingConfig::defaultCapacity);
    t.Field("pools", &PoolingConfig::pools);
    t.Property("Capacity", &PoolingConfig::Capacity);
    t.Property("Pools", &PoolingConfig::Pools);
}

}  // namespace Brastel::Pooling
