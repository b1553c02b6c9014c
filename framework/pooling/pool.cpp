/*
 * Registers the pool asset's fields and getters with reflection and implements its authoring
 * command.
 */
#include "framework/pooling/pool.h"
#include "engine/core/reflection.h"

namespace Brastel::Pooling {

ENGINE_REGISTER(Pool) {
    t.Field("capacity", &Pool::capacity).Range(0, MaxCapacity);
    t.Field("poolTime", &Pool::poolTime);
    t.Field("dontDestroy", &Pool::dontDestroy);
    t.Field("prefab", &Pool::prefab);
    t.Field("cachedComponents", &Pool::cachedComponents);
    t.Property("Capacity", &Pool::Capacity);
    t.Property("PoolTime", &Pool::PoolTime);
    t.Property("DontDestroy", &Pool::DontDestroy);
    t.Property("Prefab", &Pool::Prefab);
    t.Property("Components", &Pool::Components);
    t.Method("GetComponents", &Pool::GetComponents);
}

void Pool::GetComponents() {
    if (!prefab || !prefab->root()) return;
    // Cleared only after the template check, so a call without a template keeps the existing list.
    cachedComponents.clear();
    // A root with two components of one class yields a list that PoolingSystem::Validate refuses.
    for (auto& c : prefab->root()->components()) cachedComponents.push_back(c.get());
}

}  // namespace Brastel::Pooling
