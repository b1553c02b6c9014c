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

void ReserveBlocks() {
    if (blocksClosed) return;
    Lists& l = ThreadLists();
    // A few of every small class besides, for the first list of a new size.
    constexpr std::size_t kFewSmall = 4, kSmall = 1024 / kStep;
    for (std::size_t k = 1; k < kClasses; ++k)
        while (l.free[k] < std::max(l.used[k], k <= kSmall ? kFewSmall : 0)) {
            auto* f = static_cast<FreeBlock*>(::operator new(k * kStep));
            f->next = l.head[k];
            l.head[k] = f;
            ++l.free[k];
        }
}

}  // namespace engine
