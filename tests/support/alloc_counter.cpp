#include "support/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local size_t allocations = 0;
thread_local int probes = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (probes) ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (probes) ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace testing_support {
AllocationProbe::AllocationProbe() : start_(allocations) { ++probes; }
AllocationProbe::~AllocationProbe() { --probes; }
size_t AllocationProbe::count() const { return allocations - start_; }
}  // namespace testing_support
