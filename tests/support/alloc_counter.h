// Counts heap allocations made by this thread while a probe is alive.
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
    // Where the first allocation came from, as " module+0xoffset" per frame,
    // innermost first; empty when none was made or none was asked for.
    std::string firstStack() const;

private:
    size_t start_;
};

}  // namespace testing_support
