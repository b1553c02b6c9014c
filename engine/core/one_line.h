// Text from a data file or the command line made safe to quote in a one-line
// message: line breaks and other control characters become escapes (\n, \r,
// \t, \xNN), so one problem is always one line of the log or the terminal.
#pragma once

#include <string>
#include <string_view>

namespace engine {

inline std::string OneLine(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7f) {
            out += ch;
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
    return out;
}

}  // namespace engine
