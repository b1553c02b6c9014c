// The physics library's memory (its worlds' lists, bodies, shapes, motion
// states, broadphase nodes and contact manifolds) comes from the engine's
// kept blocks, so a body made and destroyed over and over in play stops
// costing the heap once as many have lived at once.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <LinearMath/btPoolAllocator.h>

#include "engine/physics/internal/bullet_world.h"

namespace engine {
namespace {

// Before each block the library is handed: how it was taken, and a mark that
// tells it apart from memory the library's own allocator gave out before
// ours was installed. That allocator keeps the address of its raw memory in
// the same slot, and its raw memory always lies below the address handed
// out; the mark lies above it.
struct Header {
    uint32_t taken;   // bytes asked of the blocks
    uint32_t offset;  // from the block's start to the address handed out; kFixedBit: a fixed pool
    uintptr_t mark;
};
constexpr uint32_t kFixedBit = 0x80000000u;
constexpr std::size_t kHeader = (sizeof(Header) + 15) / 16 * 16;
constexpr std::size_t kBlockAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

uintptr_t MarkOf(const void* p) { return reinterpret_cast<uintptr_t>(p) + 1; }

// The library's lists grow by doubling (the pair cache, the solver's pools)
// or to an exact count (the solver's body pool), past what the kept blocks
// hold by size class. Blocks above that are kept here, and a list that is
// large now finds its next sizes waiting (ReserveBulletMemory). The
// library's two pools of fixed size (manifolds and collision algorithms,
// made with its collision configuration) never grow: they get no next
// sizes. Fixed tables, so keeping costs nothing on the heap; beyond them,
// the heap.
constexpr std::size_t kLargeFrom = 4096, kTrackFrom = 256, kSlots = 256;
constexpr int kSizesAhead = 2;
// What the reserve may take, so that a scene whose bodies overlap by the
// thousand costs what the library itself needs and no multiple of it: the
// next sizes of the growing lists together, and the spare small objects
// (bodies, shapes, manifolds past the library's pool) of one size class.
constexpr std::size_t kLargeReserveBytes = std::size_t{8} << 20;
constexpr std::size_t kSmallReserveBytes = std::size_t{1} << 20;
// Large blocks given back are kept for the library's next lists up to this
// much in all; past it they go back to the heap, as the library's own
// allocator would give them (a list that doubled its way to tens of
// megabytes leaves the sizes it passed through).
constexpr std::size_t kMostKeptLargeBytes = std::size_t{16} << 20;
struct Kept {
    std::size_t bytes;
    void* block;
};
Kept kept[kSlots];
std::size_t keptCount = 0;
std::size_t keptBytes = 0;  // of the blocks in `kept`
struct Live {
    std::size_t bytes, count, fixed;
};
Live liveSizes[kSlots];
std::size_t liveCount = 0;

// Blocks in use by the library per size class of the kept blocks.
constexpr std::size_t kClassStep = 16;
std::size_t inUseByClass[kLargeFrom / kClassStep + 1] = {};

Live* LiveOf(std::size_t bytes) {
    for (std::size_t i = 0; i < liveCount; ++i)
        if (liveSizes[i].bytes == bytes) return &liveSizes[i];
    return nullptr;
}

void Track(std::size_t bytes, bool made, bool fixed = false) {
    if (bytes <= kLargeFrom) {
        std::size_t& n = inUseByClass[(bytes + kClassStep - 1) / kClassStep];
        if (made) ++n;
        else if (n > 0) --n;
    }
    if (bytes <= kTrackFrom) return;
    if (Live* l = LiveOf(bytes)) {
        if (made) ++l->count;
        else if (l->count > 0) --l->count;
        if (!made && fixed && l->fixed > 0) --l->fixed;
        return;
    }
    if (made && liveCount < kSlots) liveSizes[liveCount++] = {bytes, 1, 0};
}

// Large blocks come zeroed from the C heap (which knows when fresh pages
// need no clearing, so a list's unused room is never touched).
void* NewZeroed(std::size_t bytes) {
    void* p = std::calloc(1, bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

// A kept block of at least `bytes` and at most twice that, the smallest; a
// new zeroed one (`fresh`) when none is kept.
void* TakeLarge(std::size_t& bytes, bool& fresh) {
    std::size_t best = keptCount;
    for (std::size_t i = 0; i < keptCount; ++i)
        if (kept[i].bytes >= bytes && kept[i].bytes <= 2 * bytes && (best == keptCount || kept[i].bytes < kept[best].bytes))
            best = i;
    fresh = best == keptCount;
    if (fresh) return NewZeroed(bytes);
    void* p = kept[best].block;
    bytes = kept[best].bytes;
    keptBytes -= bytes;
    kept[best] = kept[--keptCount];
    return p;
}
void Keep(void* p, std::size_t bytes) {
    kept[keptCount++] = {bytes, p};
    keptBytes += bytes;
}
void GiveLarge(void* p, std::size_t bytes) {
    if (keptCount < kSlots && keptBytes + bytes <= kMostKeptLargeBytes) Keep(p, bytes);
    else std::free(p);
}
bool HasKept(std::size_t bytes) {
    for (std::size_t i = 0; i < keptCount; ++i)
        if (kept[i].bytes >= bytes && kept[i].bytes <= 2 * bytes) return true;
    return false;
}

void* Take(size_t size, int alignment) {
    const std::size_t align = alignment > 16 ? static_cast<std::size_t>(alignment) : 16;
    // The blocks are only as aligned as the heap's own memory (8 bytes on
    // 32-bit targets such as the web build), so the header and the rounding
    // up to `align` may take that much more.
    std::size_t taken = size + kHeader + (align - std::min(align, kBlockAlign));
    bool fresh = false;
    char* raw = static_cast<char*>(taken > kLargeFrom ? TakeLarge(taken, fresh) : TakeBlock(taken));
    Track(taken, true);
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kHeader + align - 1) / align * align;
    char* out = raw + (at - reinterpret_cast<uintptr_t>(raw));
    Header h{static_cast<uint32_t>(taken), static_cast<uint32_t>(out - raw), MarkOf(out)};
    std::memcpy(out - sizeof(Header), &h, sizeof h);
    // The library's own allocator hands out zeroed memory; some of its
    // objects rely on that.
    if (!fresh) std::memset(out, 0, size);
    return out;
}

void Give(void* p) {
    if (!p) return;
    char* out = static_cast<char*>(p);
    uintptr_t slot;
    std::memcpy(&slot, out - sizeof(uintptr_t), sizeof slot);
    if (slot != MarkOf(out)) {
        // From the library's own allocator: the raw address sits right
        // before, on the C heap.
        std::free(reinterpret_cast<void*>(slot));
        return;
    }
    Header h;
    std::memcpy(&h, out - sizeof(Header), sizeof h);
    const bool fixed = (h.offset & kFixedBit) != 0;
    const uint32_t offset = h.offset & ~kFixedBit;
    Track(h.taken, false, fixed);
    if (h.taken > kLargeFrom) GiveLarge(out - offset, h.taken);
    else GiveBlock(out - offset, h.taken);
}

// Marks a block the library will never grow (a pool's memory): the reserve
// makes no next sizes for it.
void MarkFixed(const void* p) {
    if (!p) return;
    const char* out = static_cast<const char*>(p);
    uintptr_t slot;
    std::memcpy(&slot, out - sizeof(uintptr_t), sizeof slot);
    if (slot != MarkOf(out)) return;  // not ours
    Header h;
    std::memcpy(&h, out - sizeof(Header), sizeof h);
    if (h.offset & kFixedBit) return;
    h.offset |= kFixedBit;
    std::memcpy(const_cast<char*>(out) - sizeof(Header), &h, sizeof h);
    if (Live* l = LiveOf(h.taken)) ++l->fixed;
}

}  // namespace

void UseKeptMemoryForBullet() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    btAlignedAllocSetCustomAligned(&Take, &Give);
}

void KeptSolver::Reserve(int bodies, int contacts) {
    m_tmpSolverBodyPool.reserve(bodies);
    m_tmpSolverContactConstraintPool.reserve(contacts);
    // One friction row per contact, or two where both directions are solved.
    m_tmpSolverContactFrictionConstraintPool.reserve(2 * contacts);
    m_orderTmpConstraintPool.reserve(contacts);
    m_orderFrictionConstraintPool.reserve(2 * contacts);
}

void KeepFixedPools(btDefaultCollisionConfiguration& config) {
    MarkFixed(config.getPersistentManifoldPool()->getPoolAddress());
    MarkFixed(config.getCollisionAlgorithmPool()->getPoolAddress());
}

void ReserveBulletMemory() {
    // Objects (bodies, shapes, manifolds beyond the library's own pools):
    // room for three times as many again as are alive, as the world's own
    // records keep room for four times its bodies, up to a megabyte a class.
    for (std::size_t k = 1; k < sizeof inUseByClass / sizeof inUseByClass[0]; ++k) {
        if (inUseByClass[k] == 0) continue;
        const std::size_t bytes = k * kClassStep;
        KeepFreeBlocks(bytes, std::min(3 * inUseByClass[k], std::max<std::size_t>(kSmallReserveBytes / bytes, 1)));
    }
    // Growing lists: their next sizes, smallest lists first, while the
    // blocks kept for them stay within the budget.
    std::size_t order[kSlots];
    std::size_t n = 0;
    for (std::size_t i = 0; i < liveCount; ++i)
        if (liveSizes[i].count > liveSizes[i].fixed) order[n++] = i;
    std::sort(order, order + n, [](std::size_t a, std::size_t b) { return liveSizes[a].bytes < liveSizes[b].bytes; });
    for (std::size_t o = 0; o < n; ++o) {
        std::size_t bytes = liveSizes[order[o]].bytes;
        for (int next = 0; next < kSizesAhead; ++next) {
            bytes = 2 * (bytes - kHeader) + kHeader;
            if (bytes <= kLargeFrom) {
                KeepFreeBlocks(bytes, 1);
            } else if (!HasKept(bytes) && keptCount < kSlots && keptBytes + bytes <= kLargeReserveBytes) {
                Keep(NewZeroed(bytes), bytes);
            }
        }
    }
}

namespace {
// Installed before main, ahead of any world; the worlds ask again.
[[maybe_unused]] const bool kInstalled = (UseKeptMemoryForBullet(), true);
}  // namespace

}  // namespace engine
