// Floating-point std::to_chars for the web build's C++ library, which has only
// the integer ones and std::chars_format (libc++ before 14). The web build includes this ahead of
// every source (cmake/WebDeps.cmake), so the engine's code stays standard.
// With a library that has them this header is empty.
#pragma once

#include <charconv>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace std {

namespace web_charconv {

inline to_chars_result Copy(char* first, char* last, const char* text, int n) {
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    memcpy(first, text, static_cast<size_t>(n));
    return {first + n, errc{}};
}

// The shortest "%g" text that reads back as the same value.
template <class T>
to_chars_result Shortest(char* first, char* last, T value, int maxDigits) {
    char buf[64];
    int n = 0;
    for (int digits = 1; digits <= maxDigits; ++digits) {
        n = snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        T back = sizeof(T) == sizeof(float) ? static_cast<T>(strtof(buf, nullptr)) : static_cast<T>(strtod(buf, nullptr));
        if (back == value) break;
    }
    return Copy(first, last, buf, n);
}

inline to_chars_result Format(char* first, char* last, double value, chars_format fmt, int precision) {
    const char* format = fmt == chars_format::fixed        ? "%.*f"
                       : fmt == chars_format::scientific ? "%.*e"
                       : fmt == chars_format::hex        ? "%.*a"
                                                         : "%.*g";
    char buf[400];
    int n = snprintf(buf, sizeof buf, format, precision, value);
    if (n >= static_cast<int>(sizeof buf)) return {last, errc::value_too_large};
    return Copy(first, last, buf, n);
}

}  // namespace web_charconv

inline to_chars_result to_chars(char* first, char* last, float value) {
    return web_charconv::Shortest(first, last, value, 9);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return web_charconv::Shortest(first, last, value, 17);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt, int precision) {
    return web_charconv::Format(first, last, value, fmt, precision);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format fmt, int precision) {
    return web_charconv::Format(first, last, value, fmt, precision);
}

}  // namespace std

#endif
