/*
 * Brings an argument into a short interval, sums a fixed-length series there and maps the result
 * back by quadrant, sign or power of two. Sine and cosine share one reduction and the same two
 * polynomials; arcsine and arccosine go through the two-argument arctangent, and powers through
 * logarithm and exponential. The double-precision helpers settle NaN, infinities and zeros before
 * their arithmetic, and the float functions round what they return. No state is kept between
 * calls.
 */
#include "engine/core/det_math.h"

#include <cmath>
#include <limits>

// Only exact operations below (+ - * /, sqrt, floor, frexp, ldexp, the
// comparisons): whatever the platform, the same bits come out.
namespace engine::det {

namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kHalfPi = 1.57079632679489655800e+00;
// pi/2 in three parts, the first two short enough that k * part is exact.
constexpr double kPio2A = 1.57079632673412561417e+00;
constexpr double kPio2B = 6.07710050630396597660e-11;
constexpr double kPio2C = 2.02226624879595063154e-21;
// ln 2 in two parts, taken off one after the other in ExpD as Reduce does with pi/2.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kLn2 = 6.93147180559945286227e-01;
constexpr double kSqrtHalf = 7.07106781186547572737e-01;

// x reduced to r in [-pi/4, pi/4] with x = r + q * pi/2 (q mod 4).
double Reduce(double x, int& q) {
    // k is the nearest whole number of quarter turns. For x = 3 it is floor(1.91 + 0.5) = 2, so q
    // = 2, r = -0.1416 and SinD returns -SinPoly(r) = 0.1411.
    const double k = std::floor(x * (2.0 / kPi) + 0.5);
    // fmod keeps the sign of k, and the mask turns a negative remainder into its quadrant: k = -1
    // gives -1 & 3 = 3.
    q = static_cast<int>(static_cast<long long>(std::fmod(k, 4.0)) & 3);
    // Largest part first. A single product k * kHalfPi would be rounded, and near a multiple of
    // pi/2 that error would swamp the small r.
    return ((x - k * kPio2A) - k * kPio2B) - k * kPio2C;
}

// Taylor series to the 17th / 18th power: beyond double precision on [-pi/4, pi/4].
double SinPoly(double r) {
    const double z = r * r;
    double p = 1.0 / 355687428096000.0;  // 1/17!
    p = p * z - 1.0 / 1307674368000.0;   // 1/15!
    p = p * z + 1.0 / 6227020800.0;      // 1/13!
    p = p * z - 1.0 / 39916800.0;        // 1/11!
    p = p * z + 1.0 / 362880.0;          // 1/9!
    p = p * z - 1.0 / 5040.0;            // 1/7!
    p = p * z + 1.0 / 120.0;             // 1/5!
    p = p * z - 1.0 / 6.0;               // 1/3!
    // r is added last, outside the product, so a small r loses almost nothing to rounding.
    return r + r * z * p;
}

double CosPoly(double r) {
    const double z = r * r;
    double p = 1.0 / 6402373705728000.0;  // 1/18!
    p = p * z - 1.0 / 20922789888000.0;   // 1/16!
    p = p * z + 1.0 / 87178291200.0;      // 1/14!
    p = p * z - 1.0 / 479001600.0;        // 1/12!
    p = p * z + 1.0 / 3628800.0;          // 1/10!
    p = p * z - 1.0 / 40320.0;            // 1/8!
    p = p * z + 1.0 / 720.0;              // 1/6!
    p = p * z - 1.0 / 24.0;               // 1/4!
    p = p * z + 0.5;
    // The minus is taken out here, so the signs inside p are the reverse of those in the cosine
    // series.
    return 1.0 - z * p;
}

double SinD(double x) {
    // An infinity must not reach Reduce: fmod would make it NaN, and converting that to an integer
    // is undefined.
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return x;  // keeps the sign of a zero
    int q;
    const double r = Reduce(x, q);
    switch (q) {
        case 0: return SinPoly(r);
        case 1: return CosPoly(r);
        case 2: return -SinPoly(r);
        default: return -CosPoly(r);
    }
}

double CosD(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    int q;
    const double r = Reduce(x, q);
    switch (q) {
        case 0: return CosPoly(r);
        case 1: return -SinPoly(r);
        case 2: return -CosPoly(r);
        default: return SinPoly(r);
    }
}

// atan on [0, 1]: the argument halved twice (atan u = 2 atan(u / (1 + sqrt(1 + u^2))))
// to at most 0.2, then its series.
double AtanUnit(double u) {
    for (int i = 0; i < 2; ++i) u = u / (1.0 + std::sqrt(1.0 + u * u));
    const double z = u * u;
    double p = 0;
    // n / 2 is odd for 3, 7, 11 and so on, which gives the alternating -1/3, +1/5, -1/7. The
    // factor 4 below undoes the two halvings.
    for (int n = 23; n >= 3; n -= 2) p = p * z + ((n / 2) % 2 ? -1.0 : 1.0) / n;
    return 4.0 * (u + u * z * p);
}

double AtanD(double x) {
    if (std::isnan(x)) return x;
    const double a = std::fabs(x);
    // Above 1 the reciprocal brings the argument back into AtanUnit's range: for x = 2, pi/2 -
    // atan(0.5) = 1.5708 - 0.4636 = 1.1071.
    double r = std::isinf(a) ? kHalfPi : a > 1.0 ? kHalfPi - AtanUnit(1.0 / a) : AtanUnit(a);
    return std::signbit(x) ? -r : r;
}

double Atan2D(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    const bool neg = std::signbit(y);
    const double ay = std::fabs(y), ax = std::fabs(x);
    double r;
    // The zero and infinite cases come first, so the division further down never sees 0/0 or
    // inf/inf. Sign bits are read rather than comparisons made, so that -0 counts as negative.
    if (ay == 0) {
        r = std::signbit(x) ? kPi : 0.0;
    } else if (std::isinf(ax) && std::isinf(ay)) {
        r = std::signbit(x) ? 3.0 * kPi / 4.0 : kPi / 4.0;
    } else if (ax == 0 || std::isinf(ay)) {
        r = kHalfPi;
    } else if (std::isinf(ax)) {
        r = std::signbit(x) ? kPi : 0.0;
    } else {
        // Smaller over larger keeps the quotient within [0, 1]. For y = -1, x = -2: atan(0.5) =
        // 0.4636, then pi - 0.4636 = 2.6779, and the sign of y makes it -2.6779.
        r = ay > ax ? kHalfPi - AtanUnit(ax / ay) : AtanUnit(ay / ax);
        if (std::signbit(x)) r = kPi - r;
    }
    return neg ? -r : r;
}

double ExpD(double x) {
    if (std::isnan(x)) return x;
    // A float result overflows from about x = 88.7 already, so this cutoff costs no finite float.
    if (x > 709.0) return std::numeric_limits<double>::infinity();
    if (x < -745.0) return 0.0;
    // Splits e^x into 2^k * e^r. For x = 1, k = 1 and r = 0.3069; the series gives 1.3591 and
    // ldexp doubles it to 2.7183.
    const double k = std::floor(x * (1.0 / kLn2) + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;  // |r| <= 0.35
    double p = 1.0 / 6227020800.0;                   // 1/13!
    const double inv[] = {479001600.0, 39916800.0, 3628800.0, 362880.0, 40320.0, 5040.0, 720.0, 120.0, 24.0, 6.0, 2.0, 1.0, 1.0};
    for (double f : inv) p = p * r + 1.0 / f;
    return std::ldexp(p, static_cast<int>(k));
}

double LogD(double x) {
    if (std::isnan(x) || x < 0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return -std::numeric_limits<double>::infinity();
    if (std::isinf(x)) return x;
    int e;
    double m = std::frexp(x, &e);  // [0.5, 1)
    // Moves m to [0.707, 1.414), centred on 1, so the series stays short. For x = 10, m = 0.625
    // and e = 4 become 1.25 and 3, and the result is 3 * 0.6931 + 0.2231 = 2.3026.
    if (m < kSqrtHalf) {
        m *= 2;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);  // |s| <= 0.172
    const double z = s * s;
    double p = 0;
    for (int n = 25; n >= 3; n -= 2) p = p * z + 1.0 / n;
    return e * kLn2 + 2.0 * (s + s * z * p);
}

bool IsInteger(double y) { return std::floor(y) == y; }
// From 2^53 up every double is an even integer, hence the bound.
bool IsOddInteger(double y) { return IsInteger(y) && std::fabs(y) < 9007199254740992.0 && std::fmod(y, 2.0) != 0; }

double PowD(double x, double y) {
    // Must precede the NaN test: a zero exponent or a base of 1 gives 1 even when the other
    // argument is NaN.
    if (y == 0 || x == 1) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) {
        const bool odd = IsOddInteger(y);
        if (y < 0) return odd && std::signbit(x) ? -std::numeric_limits<double>::infinity()
                                                 : std::numeric_limits<double>::infinity();
        return odd && std::signbit(x) ? -0.0 : 0.0;
    }
    if (x < 0) {
        if (std::isinf(y)) return PowD(-x, y);
        if (!IsInteger(y)) return std::numeric_limits<double>::quiet_NaN();
        // Works on the magnitude and restores the sign for odd exponents: (-2)^3 is -(2^3) = -8.
        const double r = PowD(-x, y);
        return IsOddInteger(y) ? -r : r;
    }
    // x is positive and not 1 here. 0.5 to the power -inf has both comparisons false, so they
    // agree and the result is infinity.
    if (std::isinf(y)) return (x > 1) == (y > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    if (std::isinf(x)) return y > 0 ? x : 0.0;
    return ExpD(y * LogD(x));
}

}  // namespace

float Sin(float x) { return static_cast<float>(SinD(x)); }
float Cos(float x) { return static_cast<float>(CosD(x)); }
float Tan(float x) { return static_cast<float>(SinD(x) / CosD(x)); }
float Asin(float x) {
    if (std::isnan(x)) return x;
    const double d = x < -1.0f ? -1.0 : x > 1.0f ? 1.0 : x;
    // The square root is never negative, which keeps the angle within [-pi/2, pi/2]. The factored
    // form avoids the cancellation of 1 - d * d near the ends.
    return static_cast<float>(Atan2D(d, std::sqrt((1.0 - d) * (1.0 + d))));
}
float Acos(float x) {
    if (std::isnan(x)) return x;
    const double d = x < -1.0f ? -1.0 : x > 1.0f ? 1.0 : x;
    // Arguments swapped against Asin, so the angle runs over [0, pi]: d = -1 gives Atan2D(0, -1) =
    // pi.
    return static_cast<float>(Atan2D(std::sqrt((1.0 - d) * (1.0 + d)), d));
}
float Atan(float x) { return x == 0 ? x : static_cast<float>(AtanD(x)); }
float Atan2(float y, float x) { return static_cast<float>(Atan2D(y, x)); }
float Exp(float x) { return static_cast<float>(ExpD(x)); }
float Log(float x) { return static_cast<float>(LogD(x)); }
float Pow(float x, float y) { return static_cast<float>(PowD(x, y)); }

}  // namespace engine::det

extern "C" {
// These forward to the functions above, so C callers get the same bits as C++ ones.
float crush_sinf(float x) { return engine::det::Sin(x); }
float crush_cosf(float x) { return engine::det::Cos(x); }
float crush_tanf(float x) { return engine::det::Tan(x); }
float crush_asinf(float x) { return engine::det::Asin(x); }
float crush_acosf(float x) { return engine::det::Acos(x); }
float crush_atanf(float x) { return engine::det::Atan(x); }
float crush_atan2f(float y, float x) { return engine::det::Atan2(y, x); }
float crush_expf(float x) { return engine::det::Exp(x); }
float crush_logf(float x) { return engine::det::Log(x); }
float crush_powf(float x, float y) { return engine::det::Pow(x, y); }
}
