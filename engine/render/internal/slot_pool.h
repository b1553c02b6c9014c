// Storage behind generation-checked handles: slots are reused, and each reuse
// moves the slot's generation on so older handles no longer match.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/render/handles.h"

namespace engine::render_internal {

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
        }
        Slot& s = slots_[index];
        s.value.emplace(std::move(value));
        if (++s.generation == 0) s.generation = 1;
        ++live_;
        return H{index, s.generation};
    }

    T* Get(H h) {
        if (h.index >= slots_.size()) return nullptr;
        Slot& s = slots_[h.index];
        return s.value && s.generation == h.generation ? &*s.value : nullptr;
    }
    const T* Get(H h) const { return const_cast<SlotPool*>(this)->Get(h); }

    // Removes the resource; returns false for a stale or null handle.
    bool Remove(H h) {
        if (!Get(h)) return false;
        slots_[h.index].value.reset();
        free_.push_back(h.index);
        --live_;
        return true;
    }

    size_t size() const { return live_; }

    template <class F>
    void ForEach(F&& f) {
        for (uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].value) f(H{i, slots_[i].generation}, *slots_[i].value);
    }

private:
    struct Slot {
        std::optional<T> value;
        uint32_t generation = 0;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t live_ = 0;
};

}  // namespace engine::render_internal
