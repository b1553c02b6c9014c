// What every reader of outside data promises, checked on each fuzz input: it
// returns normally or throws its one documented error, whose message is one
// line that starts with the file (or option) at fault. Anything else stops the
// run with the offending message, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void Broken(const std::string& what, const std::string& message) {
    std::fprintf(stderr, "contract broken: %s\n  message: %s\n", what.c_str(), message.c_str());
    std::abort();
}

// A message a user reads on one line of the terminal or log.
inline void ExpectOneLine(const std::string& message) {
    if (message.empty()) Broken("empty error message", message);
    for (char c : message)
        if (c == '\n' || c == '\r') Broken("error message spans lines", message);
}

// "FILE: PLACE: problem", where PLACE is a JSON path ("/a/0/b") or a line.
inline void ExpectFileError(const std::string& message, const std::string& file) {
    ExpectOneLine(message);
    if (message.rfind(file + ":", 0) != 0) Broken("error does not start with the file " + file, message);
}

}  // namespace fuzz
