/*
 * Reads the plain, common forms of JSON straight from the text, without building values. A Cursor
 * moves through the text, and each read either takes one item and returns true or returns false.
 * False doesn't mean the text is wrong: escapes, exponents and very long numbers are left to the
 * JSON library. A failed read may already have moved past spaces or part of an item, so the cursor
 * isn't a place to resume from.
 */
#include "engine/core/json_quick.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace engine::json_quick {

namespace {
bool Digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Gathers all digits into one integer and divides once by a power of ten: "-12.50" gives 1250 and
// two fraction digits, so 1250 / 100 = 12.5, then the sign. Both operands are exact doubles, as
// powers of ten are up to 1e22, so the single division rounds correctly. `out` is set only on
// success.
bool ReadDecimal(std::string_view text, double& out) {
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int64_t kExact = int64_t{1} << 53;
    size_t p = 0;
    const bool negative = p < text.size() && text[p] == '-';
    if (negative) ++p;
    int64_t digits = 0;
    // -1 until the point is seen, then the number of digits after it.
    int fraction = -1;
    bool any = false;
    for (; p < text.size(); ++p) {
        // Needs a digit before the point, so ".5" is refused; a second point falls through to the
        // digit check and fails there.
        if (text[p] == '.' && fraction < 0 && any) {
            fraction = 0;
            continue;
        }
        if (!Digit(text[p])) return false;
        digits = digits * 10 + (text[p] - '0');
        any = true;
        // Tested after every digit, so the next multiplication by ten can't overflow. From 2^53
        // on, not every integer has its own double.
        if (digits >= kExact) return false;
        if (fraction >= 0 && ++fraction > 22) return false;
    }
    // A fraction of 0 means that nothing followed the point, as in "5.".
    if (!any || fraction == 0) return false;
    const double v = static_cast<double>(digits) / kTens[fraction < 0 ? 0 : fraction];
    out = negative ? -v : v;
    return true;
}

void Cursor::SkipSpace() {
    while (at_ < text_.size()) {
        const char c = text_[at_];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
        ++at_;
    }
}

// Spaces before the character are skipped even when it then doesn't match, so a failed Take can be
// followed by a try for another character.
bool Cursor::Take(char c) {
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
}

bool Cursor::String(std::string_view& out) {
    if (!Take('"')) return false;
    const size_t start = at_;
    for (; at_ < text_.size(); ++at_) {
        const auto c = static_cast<unsigned char>(text_[at_]);
        if (c == '"') {
            // A view into the text, without the quotes and without a copy; it lasts only as long
            // as the text. With no escapes let through, the raw bytes are the value.
            out = text_.substr(start, at_ - start);
            ++at_;
            return true;
        }
        // Escapes, control characters and UTF-8 are the library's to read or refuse.
        if (c == '\\' || c < 0x20 || c >= 0x80) return false;
    }
    return false;
}

bool Cursor::Key(std::string_view& out) { return String(out) && Take(':'); }

bool Cursor::Number(double& out) {
    SkipSpace();
    // JSON's grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    const size_t start = at_;
    size_t p = at_;
    const size_t n = text_.size();
    if (p < n && text_[p] == '-') ++p;
    const size_t firstDigit = p;
    // A leading 0 ends the whole part. In "012" the number read is 0 and the cursor stops at the
    // 1, where the caller's next Take fails.
    if (p < n && text_[p] == '0') {
        ++p;
    } else {
        if (p >= n || !Digit(text_[p])) return false;
        while (p < n && Digit(text_[p])) ++p;
    }
    const size_t wholeDigits = p - firstDigit;
    bool whole = true;
    if (p < n && text_[p] == '.') {
        whole = false;
        ++p;
        if (p >= n || !Digit(text_[p])) return false;
        while (p < n && Digit(text_[p])) ++p;
    }
    if (p < n && (text_[p] == 'e' || text_[p] == 'E')) {
        whole = false;
        ++p;
        if (p < n && (text_[p] == '+' || text_[p] == '-')) ++p;
        if (p >= n || !Digit(text_[p])) return false;
        while (p < n && Digit(text_[p])) ++p;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + p;
    if (whole) {
        // The library keeps a whole number as an integer; longer ones it may
        // hold otherwise, so they are its own to read.
        if (wholeDigits > 18) return false;
        int64_t v = 0;
        if (std::from_chars(first, last, v).ec != std::errc()) return false;
        out = static_cast<double>(v);
    } else if (!ReadDecimal(std::string_view(first, static_cast<size_t>(last - first)), out)) {
        // An exponent, or more digits than a double holds exactly: the
        // library's own reading.
        return false;
    }
    // The cursor moves past the number only once it has been read; on failure just the spaces are
    // skipped.
    at_ = p;
    return true;
}

bool Cursor::Float(float& out) {
    double v = 0;
    // Compared as a double, before the cast, because converting a value out of float's range is
    // undefined.
    if (!Number(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(v);
    return true;
}

bool Cursor::Int(int& out) {
    SkipSpace();
    size_t p = at_;
    const size_t n = text_.size();
    if (p < n && text_[p] == '-') ++p;
    const size_t firstDigit = p;
    while (p < n && Digit(text_[p])) ++p;
    const size_t digits = p - firstDigit;
    // Ten digits are enough for every 32-bit value and can't overflow v. "2147483648" gets through
    // here and fails the range check below. "0" is fine, "007" is not.
    if (digits == 0 || digits > 10 || (digits > 1 && text_[firstDigit] == '0')) return false;
    // "1.0" and "1e2" are refused outright; otherwise the read would end after the 1 and leave the
    // rest behind.
    if (p < n && (text_[p] == '.' || text_[p] == 'e' || text_[p] == 'E')) return false;
    int64_t v = 0;
    if (std::from_chars(text_.data() + at_, text_.data() + p, v).ec != std::errc()) return false;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int>(v);
    at_ = p;
    return true;
}

bool Cursor::ObjectOf(KeyReader read, void* reader) {
    if (!Take('{')) return false;
    do {
        std::string_view key;
        // `read` has to take the key's whole value, since the comma or closing brace is looked for
        // right after it. At least one key is needed: "{}" fails here, and so does a comma before
        // the closing brace.
        if (!Key(key) || !read(reader, key)) return false;
    } while (Take(','));
    return Take('}');
}

// Handles "class" and "name" itself and passes the other keys to `read`. `name` keeps its old
// value if the key is absent, and may already be set when a later key makes the call fail.
bool Cursor::AssetFileOf(std::string_view className, std::string& name, KeyReader read, void* reader) {
    return Object([&](std::string_view key) {
               std::string_view value;
               if (key == "class") return String(value) && value == className;
               if (key != "name") return read(reader, key);
               if (!String(value)) return false;
               name = value;
               return true;
           }) &&
           AtEnd();
}

// Spaces and line breaks may follow the last item; anything else makes the whole read fail.
bool Cursor::AtEnd() {
    SkipSpace();
    return at_ == text_.size();
}

}  // namespace engine::json_quick
