#include "engine/core/random.h"

namespace engine {
namespace {

struct State {
    uint32_t s[4];
    uint64_t draws = 0;
};

State& state() {
    static State st = [] {
        State s{};
        return s;
    }();
    return st;
}

uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

inline uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

struct AutoSeed {
    AutoSeed() { Random::Seed(0); }
} autoSeed;

}  // namespace

void Random::Seed(uint64_t seed) {
    State& st = state();
    uint64_t x = seed;
    uint64_t a = splitmix(x), b = splitmix(x);
    st.s[0] = uint32_t(a);
    st.s[1] = uint32_t(a >> 32);
    st.s[2] = uint32_t(b);
    st.s[3] = uint32_t(b >> 32);
    if ((st.s[0] | st.s[1] | st.s[2] | st.s[3]) == 0) st.s[0] = 1;
    st.draws = 0;
}

uint32_t Random::Next() {
    State& st = state();
    uint32_t* s = st.s;
    const uint32_t result = rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    ++st.draws;
    return result;
}

float Random::Value() {
    // 24 bits over [0, 2^24] inclusive, so both 0 and 1 can come out.
    uint32_t v = Next() % ((1u << 24) + 1u);
    return float(v) / float(1u << 24);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = uint64_t(int64_t(max) - int64_t(min));
    return int(int64_t(min) + int64_t(Next() % span));
}

uint64_t Random::DrawCount() { return state().draws; }

std::array<uint32_t, 4> Random::StateWords() {
    const uint32_t* s = state().s;
    return {s[0], s[1], s[2], s[3]};
}

}  // namespace engine
