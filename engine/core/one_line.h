// Text from a data file or the command line made safe to quote in a one-line
// message: line breaks and other control characters become escapes (\n, \r,
// \t, \xNN), so one problem is always one line of the log or the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

namespace detail {
// Appends `c`, escaped when it is a control character (or, with
// `escapeHigh`, any byte from 0x7f up).
inline void AppendPrintable(std::string& out, unsigned char c, bool escapeHigh) {
    static const char* hex = "0123456789abcdef";
    if (c >= 0x20 && c != 0x7f && !(escapeHigh && c > 0x7f)) {
        out += static_cast<char>(c);
    } else if (c == '\n') {
        out += "\\n";
    } else if (c == '\r') {
        out += "\\r";
    } else if (c == '\t') {
        out += "\\t";
    } else {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
}
}  // namespace detail

inline std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) detail::AppendPrintable(out, static_cast<unsigned char>(ch), false);
    return out;
}

// Longest part of a quoted value an excerpt shows, in bytes of the original.
inline constexpr size_t kExcerptBytes = 60;

// A value quoted in a message (an option's value, a line of an input file):
// its first `maxBytes` bytes, with every byte that isn't printable ASCII
// escaped (a huge or binary value can neither flood nor garble the console;
// a cut can't leave half a character), followed by "..." when it was longer.
inline std::string Excerpt(std::string_view text, size_t maxBytes = kExcerptBytes) {
    std::string out;
    const std::string_view shown = text.substr(0, maxBytes);
    out.reserve(shown.size() + 3);
    for (char ch : shown) detail::AppendPrintable(out, static_cast<unsigned char>(ch), true);
    if (text.size() > maxBytes) out += "...";
    return out;
}

}  // namespace engine
