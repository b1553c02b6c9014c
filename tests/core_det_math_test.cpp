// The platform-independent float functions: within an ulp of the exact value
// over the ranges the game uses and beyond, the C library's answers at the
// edges (zeros, infinities, NaN, the ends of the domains), and the renamed C
// entry points the physics library calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/det_math.h"

namespace {

using engine::det::Acos;
using engine::det::Asin;
using engine::det::Atan;
using engine::det::Atan2;
using engine::det::Cos;
using engine::det::Exp;
using engine::det::Log;
using engine::det::Pow;
using engine::det::Sin;
using engine::det::Tan;

// Distance in representable floats.
int64_t Ulps(float a, float b) {
    // Turns the float's bits into an integer that grows with its value. Positive floats already
    // sort by their bits; negative ones sort backwards, so they are mirrored. -0.0 has the bits of
    // INT32_MIN and maps to 0, the same as +0.0, and the smallest negative float maps to -1. Zeros
    // of either sign are therefore 0 apart, and signs of zero need a check of their own.
    auto key = [](float f) {
        int32_t i;
        std::memcpy(&i, &f, sizeof i);
        return i < 0 ? int64_t(INT32_MIN) - i : int64_t(i);
    };
    // The keys are 64-bit because the distance between a large negative and a large positive float
    // does not fit in 32 bits.
    int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

// The exact value rounded to float: the long double function, rounded once.
float Rounded(long double v) { return static_cast<float>(v); }

TEST(DetMath, WithinOneUlpAcrossTheirRanges) {
    struct Case {
        const char* name;
        float (*f)(float);
        long double (*ref)(long double);
        float lo, hi;
    } cases[] = {
        {"sin", Sin, [](long double x) { return std::sin(x); }, -200.0f, 200.0f},
        {"cos", Cos, [](long double x) { return std::cos(x); }, -200.0f, 200.0f},
        {"tan", Tan, [](long double x) { return std::tan(x); }, -1.5f, 1.5f},
        {"asin", Asin, [](long double x) { return std::asin(x); }, -1.0f, 1.0f},
        {"acos", Acos, [](long double x) { return std::acos(x); }, -1.0f, 1.0f},
        {"atan", Atan, [](long double x) { return std::atan(x); }, -1000.0f, 1000.0f},
        {"exp", Exp, [](long double x) { return std::exp(x); }, -87.0f, 88.0f},
        {"log", Log, [](long double x) { return std::log(x); }, 1e-30f, 1e30f},
    };
    for (const Case& c : cases) {
        int64_t worst = 0;
        float at = 0;
        // An odd count puts samples on both ends and on the middle. For sin the step is 400 /
        // 200000 = 0.002, and i = 100000 lands on 0. For log the same i gives 10^0 = 1, where the
        // result crosses zero; even steps over that range would skip nearly all the small inputs.
        const int n = 200001;
        for (int i = 0; i < n; ++i) {
            // Evenly over the range, and log-spaced for log.
            float x = c.f == Log ? std::pow(10.0f, -30.0f + 60.0f * i / (n - 1))
                                 : c.lo + (c.hi - c.lo) * static_cast<float>(i) / (n - 1);
            int64_t u = Ulps(c.f(x), Rounded(c.ref(x)));
            // Keeps the input along with the error, so a failure names the worst point and not
            // just its size.
            if (u > worst) worst = u, at = x;
        }
        EXPECT_LE(worst, 1) << c.name << " at " << at;
    }
    int64_t worst = 0;
    for (int i = -300; i <= 300; ++i)
        for (int j = -300; j <= 300; ++j) {
            // The grid reaches ±111 in y and ±87 in x, covering the four quadrants, both axes and
            // the origin.
            float y = i * 0.37f, x = j * 0.29f;
            worst = std::max(worst, Ulps(Atan2(y, x), Rounded(std::atan2(static_cast<long double>(y),
                                                                         static_cast<long double>(x)))));
        }
    EXPECT_LE(worst, 1) << "atan2";
    worst = 0;
    // The bases lie on both sides of 1, and the pairs run past a float's range both ways: 0.001 to
    // the -20 is 1e60, too large, while 1234.5 to the -20 is about 1e-62, too small.
    for (float x : {0.001f, 0.3f, 0.95f, 0.999f, 1.5f, 2.0f, 10.0f, 1234.5f})
        for (float y : {-20.0f, -3.5f, -1.0f, 0.016f, 0.5f, 1.0f, 2.0f, 7.25f, 12.0f})
            worst = std::max(worst, Ulps(Pow(x, y), Rounded(std::pow(static_cast<long double>(x),
                                                                     static_cast<long double>(y)))));
    EXPECT_LE(worst, 1) << "pow";
}

TEST(DetMath, EdgesAnswerAsTheCLibraryDoes) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One row departs from the C library, where asin(2) is NaN: here an argument above 1 is
    // answered as if it were 1.
    struct Case {
        std::string what;
        float got, want;
    } cases[] = {
        {"sin(-0)", Sin(-0.0f), -0.0f},
        {"cos(0)", Cos(0.0f), 1.0f},
        {"sin(inf)", Sin(inf), nan},
        {"cos(nan)", Cos(nan), nan},
        {"asin(1)", Asin(1.0f), std::asin(1.0f)},
        {"asin(2) clamps", Asin(2.0f), std::asin(1.0f)},
        {"acos(-1)", Acos(-1.0f), std::acos(-1.0f)},
        {"atan(inf)", Atan(inf), std::atan(inf)},
        {"atan2(0, -0)", Atan2(0.0f, -0.0f), std::atan2(0.0f, -0.0f)},
        {"atan2(-0, 0)", Atan2(-0.0f, 0.0f), -0.0f},
        {"atan2(1, 0)", Atan2(1.0f, 0.0f), std::atan2(1.0f, 0.0f)},
        {"atan2(-inf, -inf)", Atan2(-inf, -inf), std::atan2(-inf, -inf)},
        {"atan2(1, -inf)", Atan2(1.0f, -inf), std::atan2(1.0f, -inf)},
        {"exp(-inf)", Exp(-inf), 0.0f},
        {"exp(100)", Exp(100.0f), inf},
        {"exp(0)", Exp(0.0f), 1.0f},
        {"log(0)", Log(0.0f), -inf},
        {"log(-1)", Log(-1.0f), nan},
        {"log(1)", Log(1.0f), 0.0f},
        {"pow(0.9, 0)", Pow(0.9f, 0.0f), 1.0f},
        {"pow(-2, 3)", Pow(-2.0f, 3.0f), -8.0f},
        {"pow(-2, 0.5)", Pow(-2.0f, 0.5f), nan},
        {"pow(0, -1)", Pow(0.0f, -1.0f), inf},
        {"pow(-0, 3)", Pow(-0.0f, 3.0f), -0.0f},
        {"pow(2, 10)", Pow(2.0f, 10.0f), 1024.0f},
    };
    for (const Case& c : cases) {
        // NaN compares unequal even to itself, so these rows cannot go through EXPECT_EQ.
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(c.got)) << c.what << " = " << c.got;
        } else {
            EXPECT_EQ(c.got, c.want) << c.what;
            // -0.0 == 0.0 holds, so the comparison above would accept a sin(-0) that lost its
            // sign. The sign bit tells them apart.
            EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.what;
        }
    }
    // What the physics library calls is the same function.
    EXPECT_EQ(crush_sinf(0.7f), Sin(0.7f));
    // Exact equality, with arguments that expose a swap: 0.95 to the 0.016 is about 0.999, while
    // 0.016 to the 0.95 is about 0.02.
    EXPECT_EQ(crush_powf(0.95f, 0.016f), Pow(0.95f, 0.016f));
    EXPECT_EQ(crush_atan2f(-0.3f, -2.0f), Atan2(-0.3f, -2.0f));
}

}  // namespace
