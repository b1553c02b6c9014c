/*
 * Copies up to maxBytes of a text, escaping byte by byte.
 */
#include "engine/core/excerpt.h"

namespace engine {

std::string Excerpt(std::string_view text, size_t maxBytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    const size_t n = text.size() < maxBytes ? text.size() : maxBytes;
    out.reserve(n + 3);
    for (size_t i = 0; i < n; ++i) {
        // The shift and mask below need an unsigned value, as a negative char would index before
        // hex. Byte 0xE9 gives 14 and 9, written \xe9.
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"' && c != '\'') {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    if (text.size() > maxBytes) out += "...";
    return out;
}

}  // namespace engine
