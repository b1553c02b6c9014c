#include "support/alloc_counter.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
thread_local size_t allocations = 0;
thread_local size_t largestBytes = 0;  // bytes of the largest allocation since the last probe began
thread_local int probes = 0;
// The call stack of the first allocation a probe asked to see.
constexpr int kStackDepth = 14;
thread_local bool wantStack = false, inBacktrace = false;
thread_local void* stack[kStackDepth];
thread_local int stackDepth = 0;

void Count(size_t bytes) {
    if (!probes || inBacktrace) return;
    ++allocations;
    if (bytes > largestBytes) largestBytes = bytes;
    if (wantStack && !inBacktrace) {
        // backtrace() may allocate the first time it runs.
        inBacktrace = true;
        stackDepth = backtrace(stack, kStackDepth);
        inBacktrace = false;
        wantStack = false;
    }
}
}  // namespace

// The C allocation functions are counted too (the physics library's memory,
// the C libraries'): replaced here, each forwards to the C library's own. The
// address sanitizer puts its own in their place, so under it only the
// operator new family is counted.
#if defined(__SANITIZE_ADDRESS__)
#define CRUSH_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRUSH_COUNT_MALLOC 0
#endif
#endif
#ifndef CRUSH_COUNT_MALLOC
#define CRUSH_COUNT_MALLOC 1
#endif

#if CRUSH_COUNT_MALLOC
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    Count(n);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    Count(n * size);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    // A shrink or a release still goes to the heap, so every call counts.
    Count(n);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t alignment, size_t n) {
    Count(n);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    Count(n);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    Count(n);
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
namespace {
void* RawMalloc(size_t n) { return __libc_malloc(n); }
void* RawAligned(size_t alignment, size_t n) { return __libc_memalign(alignment, n); }
void RawFree(void* p) { __libc_free(p); }
}  // namespace
#else
namespace {
void* RawMalloc(size_t n) { return std::malloc(n); }
void* RawAligned(size_t alignment, size_t n) { return std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment); }
void RawFree(void* p) { std::free(p); }
}  // namespace
#endif

void* operator new(std::size_t n) {
    Count(n);
    if (void* p = RawMalloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    Count(n);
    if (void* p = RawMalloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { RawFree(p); }
void operator delete[](void* p) noexcept { RawFree(p); }
void operator delete(void* p, std::size_t) noexcept { RawFree(p); }
void operator delete[](void* p, std::size_t) noexcept { RawFree(p); }

namespace testing_support {
AllocationProbe::AllocationProbe(bool firstStack) : start_(allocations) {
    ++probes;
    largestBytes = 0;
    if (firstStack) {
        stackDepth = 0;
        wantStack = true;
    }
}
AllocationProbe::~AllocationProbe() {
    --probes;
    wantStack = false;
}
size_t AllocationProbe::count() const { return allocations - start_; }
size_t AllocationProbe::largest() const { return largestBytes; }

std::string AllocationProbe::firstStack() const {
    // Module and offset of each return address (addr2line -f -C -i -e
    // MODULE OFFSET...), the allocator's own frames left out.
    std::string out;
    for (int i = 2; i < stackDepth; ++i) {
        Dl_info info{};
        char line[96];
        if (dladdr(stack[i], &info) && info.dli_fname) {
            const char* name = info.dli_fname;
            for (const char* c = name; *c; ++c)
                if (*c == '/') name = c + 1;
            std::snprintf(line, sizeof line, " %s+0x%zx", name,
                          static_cast<size_t>(static_cast<char*>(stack[i]) - static_cast<char*>(info.dli_fbase)));
        } else {
            std::snprintf(line, sizeof line, " %p", stack[i]);
        }
        out += line;
    }
    return out;
}
}  // namespace testing_support

// Every form is replaced together, so allocation and release always pair up
// (the sanitizers check that they do).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    Count(n);
    return RawMalloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    Count(n);
    return RawMalloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { RawFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { RawFree(p); }
void* operator new(std::size_t n, std::align_val_t a) {
    Count(n);
    size_t al = static_cast<size_t>(a);
    if (void* p = RawAligned(al, n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return operator new(n, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept { return operator new(n, a, t); }
void operator delete(void* p, std::align_val_t) noexcept { RawFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { RawFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { RawFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { RawFree(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { RawFree(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { RawFree(p); }
