// Storage behind the engine's handles (engine/core/handle.h), shared by the
// engine services that own heavy objects.
//
// Each pool has an id of its own among the pools alive in the process, and
// stamps it on the handles it makes, so a handle read by a pool that did
// not make it reads as null, like a stale one. A freed id is taken again
// only once every other free one has been handed out since (there are 4095),
// so a destroyed pool's handles stay foreign for as long as can be.
//
// Removing an object moves its slot's generation on, so every handle to it
// reads as stale from then on, even after the slot is reused. Slots are reused
// last-freed first, so the same sequence of calls always yields the same
// handles (the pool's id aside). Pointers returned by Get/At stay valid until
// the next Add (the slot vector may grow) or the Remove of that object.
//
// Get reads a handle that should be live: in a debug build (without NDEBUG),
// the first stale or foreign one a pool is given is logged as a warning,
// once per pool, saying which it was. Find, Contains and Remove ask quietly,
// for callers to whom a handle gone stale is a normal case.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/handle.h"

namespace engine {

namespace slot_pool_detail {
// A pool id no live pool has; throws std::runtime_error when all 4095 are taken.
uint32_t AcquireOwner();
void ReleaseOwner(uint32_t owner);
// Logs (a warning) why a handle reads null in the pool `owner` of `kind` objects.
[[gnu::cold]] void ReportMiss(const char* kind, uint32_t owner, uint32_t handleOwner, uint32_t index,
                              uint32_t handleGeneration, bool slotLive, uint32_t slotGeneration);
}  // namespace slot_pool_detail

// Objects of type T addressed by handles of type H (a Handle<Tag>). A pool
// is neither copied nor moved: its id is what its handles point back to.
template <class T, class H>
class SlotPool {
public:
    // `kind` names the objects in the debug build's warning ("mesh", "body"); a literal.
    explicit SlotPool(const char* kind = "object") : kind_(kind), owner_(slot_pool_detail::AcquireOwner()) {}
    ~SlotPool() { slot_pool_detail::ReleaseOwner(owner_); }
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    H Add(T value) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= H::kMaxSlots) throw std::length_error("a handle pool is full (1048576 objects)");
            index = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
            // Every slot can be freed without growing the free list.
            free_.reserve(slots_.capacity());
        }
        slots_[index].value.emplace(std::move(value));
        return H::Make(index, owner_, slots_[index].generation);
    }

    // Null for a null, stale or foreign handle (the debug build says so once
    // for a stale or foreign one).
    T* Get(H h) {
        if (T* t = Find(h)) return t;
        if (!h.IsNull()) Miss(h);
        return nullptr;
    }
    const T* Get(H h) const { return const_cast<SlotPool*>(this)->Get(h); }

    // As Get, but never logs: for callers to whom a stale handle is a normal case.
    T* Find(H h) {
        // The handle's index when this pool made it; 2^20 or more (past every
        // slot) when another did: one test for both.
        const uint32_t at = static_cast<uint32_t>(h.Key()) ^ (owner_ << H::kIndexBits);
        if (at >= slots_.size()) return nullptr;
        Slot& s = slots_[at];
        return s.value && s.generation == h.generation ? &*s.value : nullptr;
    }
    const T* Find(H h) const { return const_cast<SlotPool*>(this)->Find(h); }
    bool Contains(H h) const { return Find(h) != nullptr; }

    // The live object in a slot, whatever its generation; null for a free slot.
    T* At(uint32_t index) {
        return index < slots_.size() && slots_[index].value ? &*slots_[index].value : nullptr;
    }
    const T* At(uint32_t index) const { return const_cast<SlotPool*>(this)->At(index); }
    H HandleAt(uint32_t index) const { return H::Make(index, owner_, slots_[index].generation); }

    // False for a null, stale or foreign handle ("remove it if it is there": never logs).
    bool Remove(H h) {
        if (!Find(h)) return false;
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
    uint32_t Owner() const { return owner_; }

    template <class F>
    void ForEach(F&& f) {
        for (uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].value) f(H::Make(i, owner_, slots_[i].generation), *slots_[i].value);
    }

private:
    struct Slot {
        std::optional<T> value;
        uint32_t generation = 1;  // 0 is never live, so a default handle is always stale
    };

    void Miss([[maybe_unused]] H h) {
#ifndef NDEBUG
        if (warned_) return;
        warned_ = true;
        const bool inRange = h.owner == owner_ && h.index < slots_.size();
        slot_pool_detail::ReportMiss(kind_, owner_, h.owner, h.index, h.generation,
                                     inRange && slots_[h.index].value.has_value(),
                                     inRange ? slots_[h.index].generation : 0);
#endif
    }

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    const char* kind_;
    uint32_t owner_;
    bool warned_ = false;
};

}  // namespace engine
