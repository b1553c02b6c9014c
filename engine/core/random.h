// The engine's one global random generator.
//
// Deterministic for a given seed on every platform (xoshiro128**), so a run with
// the same seed and frame times replays exactly.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

class Random {
public:
    // Reseeds the global generator; the process starts as if Seed(0) was called.
    static void Seed(uint64_t seed);
    // Float in [min, max], both ends possible.
    static float Range(float min, float max);
    // Integer in [min, max), the maximum excluded; returns min when max <= min.
    static int Range(int min, int max);
    // Float in [0, 1].
    static float Value();
    // Raw 32 random bits.
    static uint32_t Next();
    // How many draws have been made since the last Seed (for tests).
    static uint64_t DrawCount();
    // The generator's whole state, for checking that two runs agree.
    static std::array<uint32_t, 4> StateWords();
};

}  // namespace engine
