// Failures of the framework's look-ups. They end the current operation and
// travel to the engine, which reports them.
#pragma once

#include <stdexcept>
#include <string>

namespace Brastel {

// A look-up by key found no entry.
class KeyNotFoundException : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// An entry with this key exists already.
class DuplicateKeyException : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Something required was empty.
class NullReferenceException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace Brastel
