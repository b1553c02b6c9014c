/*
 * Appends single JSON values to the caller's string, adding no separators, so the caller writes
 * the commas, colons and braces. Plain ASCII text and integers are formatted here, while other
 * text and finite doubles go through the JSON library so that the output matches its own.
 */
#include "engine/core/json_text.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace engine::json_text {

void AppendString(std::string& out, std::string_view s) {
    // The whole text is scanned before anything is appended, so the library's version never
    // follows a half-written one.
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Multi-byte text must be checked as the library checks it; it is
            // rare in what the engine writes, so it may take the heap.
            out += nlohmann::json(std::string(s)).dump();
            return;
        }
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void AppendNumber(std::string& out, double v) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

void AppendInteger(std::string& out, long long v) {
    // The longest value, the lowest 64-bit integer, takes 20 characters with its sign.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

}  // namespace engine::json_text
