// Percentage rolls, random directions and haptic feedback.
#include "engine/core/random.h"
#include "utils/my.h"

using engine::Random;
using engine::Vec3;

// With 25, a draw of 24.9 succeeds and a draw of exactly 25 fails.
bool My::Rand(float Percentage) { return Random::Range(0.0f, 100.0f) < Percentage; }

Vec3 My::RandomVector3() {
    // The order of the draws matters: swapping them changes the vector a given generator state
    // yields.
    float x = Random::Range(-1.0f, 1.0f);
    float y = Random::Range(-1.0f, 1.0f);
    float z = Random::Range(-1.0f, 1.0f);
    return Vec3{x, y, z}.Normalized();
}

// A negative `Power` reverses the direction, and a zero vector stays zero.
Vec3 My::RandomVector3(float Power) { return RandomVector3() * Power; }

Vec3 My::RandomVector3(float XMin, float XMax, float YMin, float YMax, float ZMin, float ZMax) {
    float x = Random::Range(XMin, XMax);
    float y = Random::Range(YMin, YMax);
    float z = Random::Range(ZMin, ZMax);
    return {x, y, z};
}

void My::Vibro(engine::HapticType type) { engine::Haptics::Play(type); }
