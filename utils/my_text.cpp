// Short display texts: abbreviated scores and minute-second clocks.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>

#include "engine/core/time.h"
#include "utils/my.h"

namespace {

constexpr int kLastSuffix = 56;

// "", k, M, B, T, then every lowercase pair from "aa" to "bz".
const std::array<std::string, kLastSuffix + 1>& Suffixes() {
    static const auto table = [] {
        std::array<std::string, kLastSuffix + 1> t;
        t[1] = "k";
        t[2] = "M";
        t[3] = "B";
        t[4] = "T";
        int i = 5;
        for (char a = 'a'; a <= 'b'; ++a)
            for (char b = 'a'; b <= 'z'; ++b) t[static_cast<size_t>(i++)] = std::string{a, b};
        return t;
    }();
    return table;
}

// Fixed-point text with `decimals` places, halves away from zero, the global
// locale's decimal separator.
std::string Fixed(double v, int decimals) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    double scale = decimals == 0 ? 1.0 : 10.0;
    double rounded = std::round(v * scale) / scale;
    if (rounded == 0) rounded = 0;  // no "-0"
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    char sep = std::use_facet<std::numpunct<char>>(std::locale()).decimal_point();
    if (auto dot = s.find('.'); dot != std::string::npos) s[dot] = sep;
    return s;
}

// Float to int towards zero; saturates instead of overflowing, NaN is 0.
int Truncate(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::string TwoDigits(long long n) { return (n <= 9 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string My::ScoreShow(double Score) {
    int i = 0;
    double v = Score;
    while (i < kLastSuffix && v >= 990) {
        ++i;
        v = std::floor(v / 100) / 10;
    }
    bool whole = i == 0 || v == std::floor(v) || v > 100;
    return Fixed(v, whole ? 0 : 1) + Suffixes()[static_cast<size_t>(i)];
}

std::string My::ScoreShow(float Score) { return ScoreShow(static_cast<double>(Score)); }

std::string My::ScoreShow(int Score) { return ScoreShow(static_cast<double>(Score)); }

std::string My::TimeMinSec(const std::string& /*Result*/, float Timer, bool FPSShow) {
    float rest = std::fmod(Timer, 60.0f);
    int s = Truncate(rest);
    int m = Truncate((Timer - rest) / 60.0f);
    // A time before zero (a countdown run over) gets one sign in front, not
    // one inside each part.
    const bool negative = m < 0 || s < 0;
    std::string text = (negative ? "-" : "") + TwoDigits(std::llabs(m)) + ":" + TwoDigits(std::llabs(s));
    if (FPSShow) text += " " + std::to_string(Truncate(1.0f / engine::Time::deltaTime()));
    return text;
}
