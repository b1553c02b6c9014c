// Counts heap allocations made by this thread while a probe is alive.
#pragma once

#include <cstddef>

namespace testing_support {

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    size_t count() const;

private:
    size_t start_;
};

}  // namespace testing_support
