/*
 * Registers the description's fields and its constructor with the engine's reflection.
 */
#include "framework/pooling/pooling_data.h"
#include "engine/core/reflection.h"

namespace Brastel::Pooling {

ENGINE_REGISTER(PoolingData) {
    t.Field("capacity", &PoolingData::capacity);
    t.Field("poolTime", &PoolingData::poolTime);
    t.Field("dontDestroy", &PoolingData::dontDestroy);
    t.Field("prefab", &PoolingData::prefab);
    t.Field("components", &PoolingData::components);
    // All four types are listed, because a default argument isn't part of the signature.
    t.Constructor<engine::Prefab*, int, bool, float>();
}

}  // namespace Brastel::Pooling
