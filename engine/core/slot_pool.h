// Storage behind generation-checked handles (engine/core/handle.h), shared by
// the engine services that own heavy objects.
//
// Removing an object moves its slot's generation on, so every handle to it
// reads as stale from then on, even after the slot is reused. Slots are reused
// last-freed first, so the same sequence of calls always yields the same
// handles. Pointers returned by Get/At stay valid until the next Add (the slot
// vector may grow) or the Remove of that object.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/handle.h"

namespace engine {

// Objects of type T addressed by handles of type H (a Handle<Tag>).
template <class T, class H>
class SlotPool {
public:
    H Add(T value) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
            // Every slot can be freed without growing the free list.
            free_.reserve(slots_.capacity());
        }
        slots_[index].value.emplace(std::move(value));
        return H{index, slots_[index].generation};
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
    H HandleAt(uint32_t index) const { return H{index, slots_[index].generation}; }

    // False for a null or stale handle.
    bool Remove(H h) {
        if (!Get(h)) return false;
        Slot& s = slots_[h.index];
        s.value.reset();
        if (++s.generation == 0) s.generation = 1;
        free_.push_back(h.index);
        return true;
    }

    // Room for `n` objects without growing.
    void Reserve(size_t n) {
        slots_.reserve(n);
        free_.reserve(slots_.capacity());
    }

    uint32_t Capacity() const { return static_cast<uint32_t>(slots_.size()); }
    size_t Count() const { return slots_.size() - free_.size(); }
    size_t size() const { return Count(); }

    template <class F>
    void ForEach(F&& f) {
        for (uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].value) f(H{i, slots_[i].generation}, *slots_[i].value);
    }

private:
    struct Slot {
        std::optional<T> value;
        uint32_t generation = 1;  // 0 is never live, so a default handle is always stale
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace engine
