// Generation-checked handles into the physics services' object pools.
//
// A handle is an index plus the generation the slot had when the object was
// created. Removing an object bumps its slot's generation, so every handle to
// it reads as stale from then on, even after the slot is reused.
#pragma once

#include <cstdint>

#include "engine/core/handle.h"
#include <optional>
#include <vector>

namespace engine {


// Objects of type T addressed by Handle<Tag>. Slots are reused last-freed
// first, so the same sequence of calls always yields the same handles.
// Pointers returned by Get/At stay valid until the next Add (the slot vector
// may grow) or the Remove of that object.
template <class T, class Tag>
class SlotPool {
public:
    using H = Handle<Tag>;

    H Add(T value) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        slots_[index].value.emplace(std::move(value));
        return {index, slots_[index].generation};
    }

    // Null for a null, stale or foreign handle.
    T* Get(H h) {
        if (h.index >= slots_.size()) return nullptr;
        Slot& s = slots_[h.index];
        return s.value && s.generation == h.generation ? &*s.value : nullptr;
    }
    const T* Get(H h) const { return const_cast<SlotPool*>(this)->Get(h); }

    // The live object in a slot, whatever its generation; null for a free slot.
    T* At(uint32_t index) {
        return index < slots_.size() && slots_[index].value ? &*slots_[index].value : nullptr;
    }
    const T* At(uint32_t index) const { return const_cast<SlotPool*>(this)->At(index); }
    H HandleAt(uint32_t index) const { return {index, slots_[index].generation}; }

    bool Remove(H h) {
        if (!Get(h)) return false;
        Slot& s = slots_[h.index];
        s.value.reset();
        ++s.generation;
        free_.push_back(h.index);
        return true;
    }

    uint32_t Capacity() const { return static_cast<uint32_t>(slots_.size()); }
    size_t Count() const { return slots_.size() - free_.size(); }

private:
    struct Slot {
        std::optional<T> value;
        uint32_t generation = 1;  // 0 is never live, so a default handle is always stale
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace engine
