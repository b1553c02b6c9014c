// Compact JSON text appended to a string the caller keeps, for writers that
// reuse one buffer so that writing again allocates nothing once it is big
// enough. The text is byte for byte what the JSON library's dump() gives for
// the same value (so files written either way read and compare alike).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::json_text {

// `s` quoted, with the library's escapes. Text that is not valid UTF-8
// throws the library's error, as its dump() does.
void AppendString(std::string& out, std::string_view s);
// The shortest text that reads back as `v` ("1.0" for one, "null" when not finite).
void AppendNumber(std::string& out, double v);
void AppendInteger(std::string& out, long long v);

// The first key that one object of `text` names twice (a JSON value keeps
// only the last, so whatever the first held would be lost without a word),
// or nullopt. Text that isn't valid JSON gives nullopt: its reader says why.
std::optional<std::string> FirstRepeatedKey(std::string_view text);

}  // namespace engine::json_text
