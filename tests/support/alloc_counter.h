// Counts heap allocations made by this thread while a probe is alive: the
// operator new family and the C functions (malloc, calloc, realloc, the
// aligned ones). Under the address sanitizer, operator new only (the
// sanitizer's own C functions take the place of ours).
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

class AllocationProbe {
public:
    // With `firstStack`, the call stack of its first allocation is kept.
    explicit AllocationProbe(bool firstStack = false);
    ~AllocationProbe();
    size_t count() const;
    // Bytes of the largest single allocation since this probe (or a later
    // one) began.
    size_t largest() const;
    // Where the first allocation came from, as " module+0xoffset" per frame,
    // innermost first; empty when none was made or none was asked for.
    std::string firstStack() const;

private:
    size_t start_;
};

}  // namespace testing_support
