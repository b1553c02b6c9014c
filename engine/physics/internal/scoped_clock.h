// Adds the wall time of a scope to a running total, when one is given: the
// physics measures where its step time goes only while a benchmark asks.
#pragma once

#include <chrono>

namespace engine {

class ScopedClock {
public:
    explicit ScopedClock(double* totalSeconds) : total_(totalSeconds) {
        if (total_) start_ = std::chrono::steady_clock::now();
    }
    ~ScopedClock() {
        if (total_) *total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    double* total_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace engine
