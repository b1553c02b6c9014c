// An allocator for std::allocate_shared that keeps the blocks it is given
// back and hands them out again, so that records made and dropped over and
// over (every object's life record, every tween) stop costing the heap once
// the most ever alive at once have been made.
//
// One list of free blocks per block type and thread; a thread's list is
// freed when the thread ends, and blocks given back after that (objects
// destroyed while the process exits) go straight back to the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

namespace engine {

template <class T>
struct RecyclingAllocator {
    using value_type = T;
    RecyclingAllocator() = default;
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n == 1 && !Closed())
            if (Block* b = List().head) {
                List().head = b->next;
                return reinterpret_cast<T*>(b);
            }
        return static_cast<T*>(::operator new(Size(n)));
    }
    void deallocate(T* p, std::size_t n) {
        if (n != 1 || Closed()) {
            ::operator delete(p);
            return;
        }
        Block* b = reinterpret_cast<Block*>(p);
        b->next = List().head;
        List().head = b;
    }
    template <class U>
    bool operator==(const RecyclingAllocator<U>&) const { return true; }

private:
    struct Block {
        Block* next;
    };
    struct FreeList {
        Block* head = nullptr;
        ~FreeList() {
            Closed() = true;
            while (head) {
                Block* b = head;
                head = b->next;
                ::operator delete(b);
            }
        }
    };
    static std::size_t Size(std::size_t n) { return std::max(n * sizeof(T), sizeof(Block)); }
    static FreeList& List() {
        thread_local FreeList list;
        return list;
    }
    // Set once this thread's list is gone (plain data: still readable then).
    static bool& Closed() {
        thread_local bool closed = false;
        return closed;
    }
    static_assert(alignof(T) <= alignof(std::max_align_t));
};

}  // namespace engine
