#include "support/alloc_counter.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
thread_local size_t allocations = 0;
thread_local int probes = 0;
// The call stack of the first allocation a probe asked to see.
constexpr int kStackDepth = 14;
thread_local bool wantStack = false, inBacktrace = false;
thread_local void* stack[kStackDepth];
thread_local int stackDepth = 0;

void Count() {
    if (!probes) return;
    ++allocations;
    if (wantStack && !inBacktrace) {
        // backtrace() may allocate the first time it runs.
        inBacktrace = true;
        stackDepth = backtrace(stack, kStackDepth);
        inBacktrace = false;
        wantStack = false;
    }
}
}  // namespace

void* operator new(std::size_t n) {
    Count();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    Count();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace testing_support {
AllocationProbe::AllocationProbe(bool firstStack) : start_(allocations) {
    ++probes;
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
    Count();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new(std::size_t n, std::align_val_t a) {
    Count();
    size_t al = static_cast<size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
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
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
