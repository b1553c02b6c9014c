// Handles to objects an engine service keeps in a SlotPool
// (engine/core/slot_pool.h): physics bodies, shapes and wheels, GPU meshes,
// textures, materials, render targets and fonts.
//
// A handle is the index of the object's slot, the generation the slot had
// when the object was made and the id of the pool that made it, in eight
// bytes. Removing the object moves the slot's generation on, so every old
// handle reads as stale from then on, even after the slot is reused; a handle
// given to a pool that did not make it (another engine's, a replaced render
// device's, a destroyed world's) reads as foreign. Both read as null. A
// default handle is null (generation 0 is never live, pool id 0 is no pool's).
// Handles are plain values: copying, comparing and hashing them touch no pool.
//
// Scene objects and components are not in pools: they are referred to by
// `Ref` (engine/core/object.h), which holds the object's shared life flag
// and so reads null once the object is destroyed.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

namespace engine {

template <class Tag>
struct Handle {
    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kOwnerBits = 12;
    // A pool holds at most this many slots (it refuses to grow past it).
    static constexpr uint32_t kMaxSlots = 1u << kIndexBits;
    // Pool ids run from 1 to this; 0 is a default handle's.
    static constexpr uint32_t kMaxOwner = (1u << kOwnerBits) - 1;

    // Not an aggregate: a handle is made by its pool (or Make), never from a brace list.
    constexpr Handle() = default;

    uint32_t index : kIndexBits = 0;
    uint32_t owner : kOwnerBits = 0;
    uint32_t generation = 0;

    static constexpr Handle Make(uint32_t index, uint32_t owner, uint32_t generation) {
        Handle h;
        h.index = index & (kMaxSlots - 1);
        h.owner = owner & kMaxOwner;
        h.generation = generation;
        return h;
    }

    constexpr bool IsNull() const { return generation == 0; }
    constexpr explicit operator bool() const { return !IsNull(); }
    bool operator==(const Handle& o) const { return Key() == o.Key(); }
    // The whole handle as one number, generation << 32 | owner << 20 | index:
    // equal keys, equal handles; within one pool, keys order by generation,
    // then index. Read as the eight bytes it is (draw sorting compares keys).
    uint64_t Key() const {
        uint64_t k;
        std::memcpy(&k, this, sizeof k);
        return k;
    }
};
static_assert(std::endian::native == std::endian::little, "Handle::Key reads the handle's bytes as one number");

}  // namespace engine

template <class Tag>
struct std::hash<engine::Handle<Tag>> {
    size_t operator()(const engine::Handle<Tag>& h) const noexcept { return std::hash<uint64_t>()(h.Key()); }
};
