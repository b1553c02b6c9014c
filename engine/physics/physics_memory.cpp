// The physics library's memory (its worlds' lists, bodies, shapes, motion
// states, broadphase nodes and contact manifolds) comes from the engine's
// kept blocks, so a body made and destroyed over and over in play stops
// costing the heap once as many have lived at once.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    uint32_t offset;  // from the block's start to the address handed out
    uintptr_t mark;
};
constexpr std::size_t kHeader = (sizeof(Header) + 15) / 16 * 16;
constexpr std::size_t kBlockAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

uintptr_t MarkOf(const void* p) { return reinterpret_cast<uintptr_t>(p) + 1; }

// The library's lists grow by doubling (the pair cache, the solver's pools)
// or to an exact count (the solver's body pool), past what the kept blocks
// hold by size class. Blocks above that are kept here, and a list that is
// large now finds its next few sizes waiting (ReserveBulletMemory). Fixed
// tables, so keeping costs nothing on the heap; beyond them, the heap.
constexpr std::size_t kLargeFrom = 4096, kTrackFrom = 256, kSlots = 256;
constexpr int kSizesAhead = 4;
struct Kept {
    std::size_t bytes;
    void* block;
};
Kept kept[kSlots];
std::size_t keptCount = 0;
struct Live {
    std::size_t bytes, count;
};
Live liveSizes[kSlots];
std::size_t liveCount = 0;

// Blocks in use by the library per size class of the kept blocks.
constexpr std::size_t kClassStep = 16;
std::size_t inUseByClass[kLargeFrom / kClassStep + 1] = {};

void Track(std::size_t bytes, bool made) {
    if (bytes <= kLargeFrom) {
        std::size_t& n = inUseByClass[(bytes + kClassStep - 1) / kClassStep];
        if (made) ++n;
        else if (n > 0) --n;
    }
    if (bytes <= kTrackFrom) return;
    for (std::size_t i = 0; i < liveCount; ++i)
        if (liveSizes[i].bytes == bytes) {
            if (made) ++liveSizes[i].count;
            else if (liveSizes[i].count > 0) --liveSizes[i].count;
            return;
        }
    if (made && liveCount < kSlots) liveSizes[liveCount++] = {bytes, 1};
}

// A kept block of at least `bytes` and at most twice that, the smallest.
void* TakeLarge(std::size_t& bytes) {
    std::size_t best = keptCount;
    for (std::size_t i = 0; i < keptCount; ++i)
        if (kept[i].bytes >= bytes && kept[i].bytes <= 2 * bytes && (best == keptCount || kept[i].bytes < kept[best].bytes))
            best = i;
    if (best == keptCount) return ::operator new(bytes);
    void* p = kept[best].block;
    bytes = kept[best].bytes;
    kept[best] = kept[--keptCount];
    return p;
}
void GiveLarge(void* p, std::size_t bytes) {
    if (keptCount < kSlots) kept[keptCount++] = {bytes, p};
    else ::operator delete(p);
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
    char* raw = static_cast<char*>(taken > kLargeFrom ? TakeLarge(taken) : TakeBlock(taken));
    Track(taken, true);
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kHeader + align - 1) / align * align;
    char* out = raw + (at - reinterpret_cast<uintptr_t>(raw));
    Header h{static_cast<uint32_t>(taken), static_cast<uint32_t>(out - raw), MarkOf(out)};
    std::memcpy(out - sizeof(Header), &h, sizeof h);
    // The library's own allocator hands out zeroed memory; some of its
    // objects rely on that.
    std::memset(out, 0, size);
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
    Track(h.taken, false);
    if (h.taken > kLargeFrom) GiveLarge(out - h.offset, h.taken);
    else GiveBlock(out - h.offset, h.taken);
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

void ReserveBulletMemory() {
    // Objects (bodies, shapes, manifolds beyond the library's own pools):
    // room for three times as many again as are alive, as the world's own
    // records keep room for four times its bodies.
    for (std::size_t k = 1; k < sizeof inUseByClass / sizeof inUseByClass[0]; ++k)
        if (inUseByClass[k] > 0) KeepFreeBlocks(k * kClassStep, 3 * inUseByClass[k]);
    for (std::size_t i = 0; i < liveCount; ++i) {
        if (liveSizes[i].count == 0) continue;
        std::size_t bytes = liveSizes[i].bytes;
        for (int next = 0; next < kSizesAhead; ++next) {
            bytes = 2 * (bytes - kHeader) + kHeader;
            if (bytes <= kLargeFrom) {
                KeepFreeBlocks(bytes, 1);
            } else if (!HasKept(bytes) && keptCount < kSlots) {
                kept[keptCount++] = {bytes, ::operator new(bytes)};
            }
        }
    }
}

namespace {
// Installed before main, ahead of any world; the worlds ask again.
[[maybe_unused]] const bool kInstalled = (UseKeptMemoryForBullet(), true);
}  // namespace

}  // namespace engine
