#include "engine/core/block_memory.h"

#include <algorithm>

namespace engine {

namespace {

constexpr std::size_t kStep = 16, kLargest = 4096;

struct FreeBlock {
    FreeBlock* next;
};

// Plain data beside the lists: blocks given back after the lists are gone
// (objects destroyed while the thread ends) go straight to the heap.
thread_local bool blocksClosed = false;

constexpr std::size_t kClasses = kLargest / kStep + 1;

struct Lists {
    FreeBlock* head[kClasses] = {};
    std::size_t free[kClasses] = {};
    std::size_t used[kClasses] = {};
    ~Lists() {
        blocksClosed = true;
        for (FreeBlock*& h : head)
            while (h) {
                FreeBlock* b = h;
                h = b->next;
                ::operator delete(b);
            }
    }
};

Lists& ThreadLists() {
    thread_local Lists lists;
    return lists;
}

std::size_t SizeClass(std::size_t n) { return (n + kStep - 1) / kStep; }

}  // namespace

void* TakeBlock(std::size_t n) {
    const std::size_t k = SizeClass(n == 0 ? 1 : n);
    if (k * kStep > kLargest || blocksClosed) return ::operator new(n);
    Lists& l = ThreadLists();
    ++l.used[k];
    if (FreeBlock* f = l.head[k]) {
        l.head[k] = f->next;
        --l.free[k];
        return f;
    }
    return ::operator new(k * kStep);
}

void GiveBlock(void* p, std::size_t n) noexcept {
    if (!p) return;
    const std::size_t k = SizeClass(n == 0 ? 1 : n);
    if (k * kStep > kLargest || blocksClosed) {
        ::operator delete(p);
        return;
    }
    Lists& l = ThreadLists();
    auto* f = static_cast<FreeBlock*>(p);
    f->next = l.head[k];
    l.head[k] = f;
    ++l.free[k];
    if (l.used[k] > 0) --l.used[k];
}

namespace {

// Tops a class's free blocks up once fewer than `need` are left, and then to
// half as much again: a later scene a little larger than this one finds its
// blocks waiting, where topping up to `need` alone took a few more at every
// load that outgrew all before it.
// A class holds at most kMostKeptBytes of free blocks made in advance (more
// may be there, given back): a scene that uses thousands of one kind of
// block (a physics library's contact records in a heap of overlapping
// bodies) is not doubled by its reserve.
constexpr std::size_t kMostKeptBytes = std::size_t{2} << 20;

void KeepFreeIn(Lists& l, std::size_t k, std::size_t need) {
    const std::size_t most = std::max<std::size_t>(kMostKeptBytes / (k * kStep), 1);
    need = std::min(need, most);
    if (l.free[k] >= need) return;
    for (const std::size_t fill = std::min(need + need / 2 + 1, most); l.free[k] < fill; ++l.free[k]) {
        auto* f = static_cast<FreeBlock*>(::operator new(k * kStep));
        f->next = l.head[k];
        l.head[k] = f;
    }
}

}  // namespace

void KeepFreeBlocks(std::size_t bytes, std::size_t count) {
    const std::size_t k = SizeClass(bytes == 0 ? 1 : bytes);
    if (k * kStep > kLargest || blocksClosed) return;
    KeepFreeIn(ThreadLists(), k, count);
}

void ReserveBlocks() {
    if (blocksClosed) return;
    Lists& l = ThreadLists();
    // A few of every small class besides, for the first list of a new size.
    constexpr std::size_t kFewSmall = 4, kSmall = 1024 / kStep;
    for (std::size_t k = 1; k < kClasses; ++k) KeepFreeIn(l, k, std::max(l.used[k], k <= kSmall ? kFewSmall : 0));
}

}  // namespace engine
