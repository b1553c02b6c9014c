// The engine's random generator.
//
// Deterministic for a given seed on every platform (xoshiro128**), so a run with
// the same seed and frame times replays exactly. Each engine has its own
// (Engine::random()); the game draws from the current engine's through Random.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

class RandomGenerator {
public:
    // Starts as if Seed(0) was called.
    RandomGenerator() { Seed(0); }
    void Seed(uint64_t seed);
    // Float in [min, max], both ends possible.
    float Range(float min, float max) { return min + (max - min) * Value(); }
    // Integer in [min, max), the maximum excluded; returns min when max <= min.
    int Range(int min, int max);
    // Float in [0, 1].
    float Value();
    // Raw 32 random bits.
    uint32_t Next();
    // How many draws have been made since the last Seed (for tests).
    uint64_t DrawCount() const { return draws_; }
    // The whole state, for checking that two runs agree.
    std::array<uint32_t, 4> StateWords() const { return {s_[0], s_[1], s_[2], s_[3]}; }
    // Continues from a state StateWords gave (a replay that starts mid-run);
    // all four zero, which the generator never reaches, reads as Seed(0).
    void SetStateWords(const std::array<uint32_t, 4>& words);

private:
    uint32_t s_[4];
    uint64_t draws_ = 0;
};

// The generator of the current engine (Engine::Current()).
class Random {
public:
    static void Seed(uint64_t seed);
    static float Range(float min, float max);
    static int Range(int min, int max);
    static float Value();
    static uint32_t Next();
    static uint64_t DrawCount();
};

}  // namespace engine
