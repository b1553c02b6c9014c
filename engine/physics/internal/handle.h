// Handles into the physics services' object pools: the engine's shared
// generation-checked handle and slot pool, keyed by a tag per kind of object.
#pragma once

#include "engine/core/handle.h"
#include "engine/core/slot_pool.h"

namespace engine {

template <class T, class Tag>
using PhysicsPool = SlotPool<T, Handle<Tag>>;

}  // namespace engine
