// Adds the time of a scope to a running total, when one is given: the
// physics measures where its step time goes only while a benchmark asks.
//
// The reads sit at every boundary between the layer and the libraries, and
// what a read costs outside the measured scope counts to the layer, so they
// should be cheap: on x86-64 a read is the time-stamp counter taken once the
// work before it has finished (lfence, then rdtsc: 16 ns a read against 25
// for steady_clock on the machine the benchmarks ran on); elsewhere it is
// steady_clock's nanoseconds. Totals are in these ticks; whoever reads them
// turns them into seconds by the rate seen over the whole measurement.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

inline uint64_t StepTicks() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_ia32_lfence();
    return __builtin_ia32_rdtsc();
#else
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
#endif
}

class ScopedClock {
public:
    explicit ScopedClock(uint64_t* totalTicks) : total_(totalTicks) {
        if (total_) start_ = StepTicks();
    }
    ~ScopedClock() {
        if (total_) *total_ += StepTicks() - start_;
    }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    uint64_t* total_;
    uint64_t start_ = 0;
};

}  // namespace engine
