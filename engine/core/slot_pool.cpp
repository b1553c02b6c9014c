#include "engine/core/slot_pool.h"

#include <bitset>
#include <mutex>
#include <string>

#include "engine/core/log.h"

namespace engine::slot_pool_detail {

namespace {

using OwnerIdHandle = Handle<void>;

// Process-wide on purpose: a handle must read as foreign in every other
// engine's pools too, so the ids are unique across engines. Pools are made
// with their service (a world, a render device), never in a frame, so the
// lock costs nothing that matters.
struct PoolOwners {
    std::mutex lock;
    std::bitset<OwnerIdHandle::kMaxOwner + 1> live;
    uint32_t last = 0;  // the id handed out last; the search for a free one starts after it
};

// Never destroyed: a pool that is itself a static may go after it.
PoolOwners& PoolOwnerTable() {
    static PoolOwners* owners = new PoolOwners;
    return *owners;
}

}  // namespace

uint32_t AcquireOwner() {
    PoolOwners& o = PoolOwnerTable();
    std::lock_guard<std::mutex> hold(o.lock);
    for (uint32_t step = 1; step <= OwnerIdHandle::kMaxOwner; ++step) {
        const uint32_t id = (o.last + step - 1) % OwnerIdHandle::kMaxOwner + 1;
        if (!o.live[id]) {
            o.live[id] = true;
            o.last = id;
            return id;
        }
    }
    throw std::runtime_error("more than 4095 handle pools alive at once");
}

void ReleaseOwner(uint32_t owner) {
    PoolOwners& o = PoolOwnerTable();
    std::lock_guard<std::mutex> hold(o.lock);
    o.live[owner] = false;
}

void ReportMiss(const char* kind, uint32_t owner, uint32_t handleOwner, uint32_t index, uint32_t handleGeneration,
                bool slotLive, uint32_t slotGeneration) {
    const std::string handle = std::string(kind) + " handle (slot " + std::to_string(index) + ", generation " +
                               std::to_string(handleGeneration) + ")";
    std::string why;
    if (handleOwner != owner) {
        bool ownerLive;
        {
            PoolOwners& o = PoolOwnerTable();
            std::lock_guard<std::mutex> hold(o.lock);
            ownerLive = handleOwner <= OwnerIdHandle::kMaxOwner && o.live[handleOwner];
        }
        why = ownerLive ? "is foreign: pool " + std::to_string(handleOwner) + " made it, pool " +
                              std::to_string(owner) + " was asked"
                        : "is foreign: pool " + std::to_string(handleOwner) + ", which made it, is gone (pool " +
                              std::to_string(owner) + " was asked)";
    } else if (!slotLive) {
        why = "is stale: its object was removed and the slot is free";
    } else {
        why = "is stale: its object was removed and the slot holds another since (generation " +
              std::to_string(slotGeneration) + ")";
    }
    Log::Warning(handle + " " + why + "; it reads as null. Said once per pool.");
}

}  // namespace engine::slot_pool_detail
