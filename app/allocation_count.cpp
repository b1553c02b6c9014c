#include "app/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> allocationsSoFar{0};
}  // namespace

size_t AllocationsSoFar() { return allocationsSoFar.load(std::memory_order_relaxed); }

// The plain and array forms, with the deletes that match them (a checker of
// the heap sees malloc paired with free). The library's own forms (nothrow,
// aligned) go through its defaults and are not counted.
void* operator new(std::size_t n) {
    allocationsSoFar.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
