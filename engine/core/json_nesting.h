// A guard run on data text before it is parsed: lists and objects nested
// deeper than a limit are refused, so no reader, writer or error message
// that walks a value recursively can run out of stack.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace engine {

// Deeper than any data file of the game (they nest below 30).
inline constexpr int kMaxJsonNesting = 256;

// Byte offset of the first '[' or '{' that opens level maxDepth + 1, or
// nullopt. Brackets inside strings don't count.
inline std::optional<size_t> FirstTooDeep(std::string_view text, int maxDepth = kMaxJsonNesting) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace engine
