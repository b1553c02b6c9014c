// A piece of untrusted text (a command-line value, a line of an input file)
// made fit for a one-line message: cut short and with every byte that isn't
// plain printable ASCII written as \xNN, so a huge or binary value can't
// flood or garble the console.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Longest part of the text an excerpt shows, in bytes of the original.
inline constexpr size_t kExcerptBytes = 60;

// The first `maxBytes` bytes of `text`, escaped (also backslash and both
// quote marks, so the result can sit between quotes), followed by "..." when
// the text was longer.
std::string Excerpt(std::string_view text, size_t maxBytes = kExcerptBytes);

}  // namespace engine
