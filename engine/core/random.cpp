/*
 * Expands one 64-bit seed into four state words, and each draw steps those words and counts
 * itself. Floats and integer ranges are both reduced from a single raw draw, so the order of calls
 * decides what each caller gets. The static functions forward to the current engine's generator.
 */
#include "engine/core/random.h"

#include "engine/core/engine.h"

namespace engine {
namespace {

uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// k must be 1 to 31: a shift by 32 is undefined.
inline uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void RandomGenerator::Seed(uint64_t seed) {
    uint64_t x = seed;
    uint64_t a = splitmix(x), b = splitmix(x);
    s_[0] = uint32_t(a);
    s_[1] = uint32_t(a >> 32);
    s_[2] = uint32_t(b);
    s_[3] = uint32_t(b >> 32);
    // An all-zero state would stay zero: the xors, shift and rotation in Next only yield zeros
    // from it.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
    draws_ = 0;
}

void RandomGenerator::SetStateWords(const std::array<uint32_t, 4>& words) {
    if ((words[0] | words[1] | words[2] | words[3]) == 0) {
        Seed(0);
        return;
    }
    for (size_t i = 0; i < 4; ++i) s_[i] = words[i];
    draws_ = 0;
}

uint32_t RandomGenerator::Next() {
    uint32_t* s = s_;
    const uint32_t result = rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    ++draws_;
    return result;
}

float RandomGenerator::Value() {
    // 24 bits over [0, 2^24] inclusive, so both 0 and 1 can come out.
    uint32_t v = Next() % ((1u << 24) + 1u);
    // A float holds integers up to 2^24 exactly, so v converts without rounding.
    return float(v) / float(1u << 24);
}

int RandomGenerator::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first, as max - min can overflow int. Range(-3, 4) has span 7, so a draw of 10 gives
    // -3 + 3 = 0.
    uint64_t span = uint64_t(int64_t(max) - int64_t(min));
    return int(int64_t(min) + int64_t(Next() % span));
}

namespace {
RandomGenerator& gen() { return Engine::CurrentFor("Random").random(); }
}  // namespace

void Random::Seed(uint64_t seed) { gen().Seed(seed); }
float Random::Range(float min, float max) { return gen().Range(min, max); }
int Random::Range(int min, int max) { return gen().Range(min, max); }
float Random::Value() { return gen().Value(); }
uint32_t Random::Next() { return gen().Next(); }
uint64_t Random::DrawCount() { return gen().DrawCount(); }


}  // namespace engine
