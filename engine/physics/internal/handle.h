// Handles into the physics services' object pools: the engine's shared
// handle (index, generation, pool id) and slot pool, keyed by a tag per kind
// of object, so a body of one world never reads as one of another's.
#pragma once

#include "engine/core/handle.h"
#include "engine/core/slot_pool.h"

namespace engine {

template <class T, class Tag>
using PhysicsPool = SlotPool<T, Handle<Tag>>;

}  // namespace engine
