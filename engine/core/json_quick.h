// A quick reader of JSON text of a shape known beforehand (long lists of
// numbers in asset files), for readers that skip the JSON library's
// document: no value is built, nothing is allocated.
//
// It understands less than JSON: a string with an escape or a byte outside
// ASCII, a byte order mark, anything it does not expect, makes a call return
// false, and the caller then leaves the text to the JSON library, which reads
// it (or names its fault). What it does read, it reads as the library and
// the reflected fields do (a number's double is the library's, bit for bit).
#pragma once

#include <cstdint>
#include <string_view>

namespace engine::json_quick {

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    // Skips white space; takes `c` when it comes next.
    bool Take(char c);
    // A string (its text without the quotes, pointing into the text).
    bool String(std::string_view& out);
    // A key: a string and its colon.
    bool Key(std::string_view& out);
    // A number, as the library holds it turned into a double: a whole
    // number of up to 18 digits through a 64-bit integer, others correctly
    // rounded. False past a double's range.
    bool Number(double& out);
    // A number as a float field reads one (finite, within a float's range).
    bool Float(float& out);
    // A whole number (no fraction, no exponent) within 32 bits.
    bool Int(int& out);
    // Nothing but white space is left.
    bool AtEnd();

private:
    void SkipSpace();
    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace engine::json_quick
