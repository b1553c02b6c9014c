// Compact JSON text appended to a string the caller keeps, for writers that
// reuse one buffer so that writing again allocates nothing once it is big
// enough. The text is byte for byte what the JSON library's dump() gives for
// the same value (so files written either way read and compare alike).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::json_text {

// `s` quoted, with the library's escapes. Text that is not valid UTF-8
// throws the library's error, as its dump() does.
void AppendString(std::string& out, std::string_view s);
// The shortest text that reads back as `v` ("1.0" for one, "null" when not finite).
void AppendNumber(std::string& out, double v);
void AppendInteger(std::string& out, long long v);

// Reading JSON by its shape, for readers that must keep what they don't
// understand exactly as it was written, or refuse text that a JSON value
// would quietly lose part of.

// One member of an object as written: the key with its quotes, the value
// as it stands (a string with its quotes, a list or object whole).
struct RawMember {
    std::string_view key, value;
};
// The members of `text`, one JSON object, in their order; neither keys nor
// values are read (that is the caller's). A leading byte order mark is
// skipped. Throws std::runtime_error naming the byte when the text is not an
// object of that shape (more text after it included).
std::vector<RawMember> SplitObject(std::string_view text);
// A key as written (with its quotes) as text, or nullopt when it isn't one
// (bytes that aren't UTF-8, a bad escape).
std::optional<std::string> DecodeKey(std::string_view raw);
// The first key that one object of `text` (valid JSON) names twice (a JSON
// value keeps only the last, so whatever the first held would be lost
// without a word), or nullopt.
std::optional<std::string> FirstRepeatedKey(std::string_view text);

}  // namespace engine::json_text
