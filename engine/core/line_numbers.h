// Numbers in the files of one JSON value a line (replays, their
// checkpoints): written so that they read back to the same bits, and read
// only once they are known to fit.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace engine::line_numbers {

inline void AppendInt(std::string& out, long long v) {
    char b[24];
    out.append(b, std::to_chars(b, b + sizeof b, v).ptr);
}

// 9 significant digits, so a float reads back to the same bits. (Not
// std::to_chars: the web build's library has no floating-point one.)
inline void AppendNum(std::string& out, float f) {
    // Most pointer positions are whole pixels: those are the integer's
    // digits (below 2^24 every whole float is exact, and under 10^9 "%.9g"
    // writes no exponent), without the formatter's cost. Zero goes the long
    // way, for its sign.
    if (f != 0 && std::fabs(f) < 16777216.0f && f == std::trunc(f)) {
        AppendInt(out, static_cast<long long>(f));
        return;
    }
    char b[32];
    const int n = std::snprintf(b, sizeof b, "%.9g", static_cast<double>(f));
    out.append(b, n > 0 ? static_cast<size_t>(n) : 0);
}

// A whole number of `v` within [lo, hi] (the file's numbers may be any
// size: nothing is converted before it is known to fit).
inline bool WholeIn(const nlohmann::ordered_json& v, long long lo, long long hi, long long* out) {
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (hi < 0 || u > static_cast<uint64_t>(hi)) return false;
        *out = static_cast<long long>(u);
    } else if (v.is_number_integer()) {
        *out = v.get<int64_t>();
    } else {
        return false;
    }
    return *out >= lo && *out <= hi;
}

}  // namespace engine::line_numbers
