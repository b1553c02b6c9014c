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
#include <string>
#include <string_view>
#include <type_traits>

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
    // number of up to 18 digits through a 64-bit integer, a decimal as
    // ReadDecimal reads it. False for others (an exponent, more digits).
    bool Number(double& out);
    // A number as a float field reads one (finite, within a float's range).
    bool Float(float& out);
    // A whole number (no fraction, no exponent) within 32 bits.
    bool Int(int& out);
    // Nothing but white space is left.
    bool AtEnd();

    // An object of one or more keys, each value read by `member(key)`:
    // false when one is not, or at anything else (an empty object too).
    template <class Member>
    bool Object(Member&& member) {
        return ObjectOf(&CallReader<std::remove_reference_t<Member>>, &member);
    }
    // A whole asset file of class `className`: its "class" and "name" here,
    // its other keys by `member(key)`, and nothing after it.
    template <class Member>
    bool AssetFile(std::string_view className, std::string& name, Member&& member) {
        return AssetFileOf(className, name, &CallReader<std::remove_reference_t<Member>>, &member);
    }

private:
    // The loops are written once out of line, not once per reader: the web
    // page's size counts every copy.
    using KeyReader = bool (*)(void* reader, std::string_view key);
    template <class Member>
    static bool CallReader(void* reader, std::string_view key) {
        return (*static_cast<Member*>(reader))(key);
    }
    bool ObjectOf(KeyReader read, void* reader);
    bool AssetFileOf(std::string_view className, std::string& name, KeyReader read, void* reader);
    void SkipSpace();
    std::string_view text_;
    size_t at_ = 0;
};

// A decimal without an exponent ("-0.5636", "12") whose digits make a whole
// number under 2^53 and whose fraction has at most 22 places: its digits
// over a power of ten, both exact in a double, so the one division rounds
// as correctly as any reading of the text. False for any other text.
bool ReadDecimal(std::string_view text, double& out);

}  // namespace engine::json_quick
