// Floating-point std::to_chars and std::from_chars for the web build's C++
// library, which has only the integer ones and std::chars_format (libc++
// before 14). The web build includes this ahead of
// every source (cmake/WebDeps.cmake), so the engine's code stays standard.
// With a library that has them this header is empty.
#pragma once

#include <charconv>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

#include <cerrno>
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

// Reads what strtod reads in the C locale (the page never sets another), from
// a bounded copy so the text need not end in a NUL. Unlike the standard one it
// also takes a leading '+' or space: callers check the syntax they accept.
namespace web_charconv {
template <class T>
from_chars_result Read(const char* first, const char* last, T& value) {
    char buf[400];
    const ptrdiff_t n = last - first;
    if (n <= 0 || n >= static_cast<ptrdiff_t>(sizeof buf)) return {first, errc::invalid_argument};
    memcpy(buf, first, static_cast<size_t>(n));
    buf[n] = '\0';
    char* end = nullptr;
    errno = 0;
    const T v = sizeof(T) == sizeof(float) ? static_cast<T>(strtof(buf, &end)) : static_cast<T>(strtod(buf, &end));
    if (end == buf) return {first, errc::invalid_argument};
    if (errno == ERANGE) return {first + (end - buf), errc::result_out_of_range};
    value = v;
    return {first + (end - buf), errc{}};
}
}  // namespace web_charconv

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return web_charconv::Read(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return web_charconv::Read(first, last, value);
}

}  // namespace std

#endif
