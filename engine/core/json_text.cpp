/*
 * Turns strings and numbers into JSON text at the end of a caller's buffer, and cuts existing JSON
 * text into pieces without building a value for the whole. The cutting is done by a scanner that
 * moves one index forward over the text. Each call to SplitObject or FirstRepeatedKey makes a
 * scanner of its own, since a walk leaves the index where it stopped. The pieces are views into
 * the caller's text, which must outlive them. Keys are decoded only when they have to be compared
 * or looked up.
 */
#include "engine/core/json_text.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/json_fwd.h"

namespace engine::json_text {

void AppendString(std::string& out, std::string_view s) {
    // The whole string is checked before the first byte is appended, so the switch below sees
    // ASCII only and the library's text never follows a half-written copy.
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
    // JSON has no text for NaN or infinity.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

void AppendInteger(std::string& out, long long v) {
    // The longest value, -9223372036854775808, takes 20 characters. No terminator is written, so
    // the end pointer gives the length.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

namespace {

// Reads JSON by its shape only: strings, brackets and separators. What is
// between them (numbers, literals, the bytes inside strings) is left to the
// JSON reader.
class ShapeScanner {
public:
    explicit ShapeScanner(std::string_view text) : t_(text) {}

    std::vector<RawMember> Members() {
        if (t_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;  // an editor's byte order mark, as JSON readers allow
        SkipSpace();
        if (Peek() != '{') throw std::runtime_error("expected a JSON object");
        ++i_;
        std::vector<RawMember> out;
        SkipSpace();
        // The empty object has its own branch because the loop demands a key on every turn; that
        // is also what refuses a comma before the closing brace.
        if (Peek() == '}') {
            ++i_;
        } else {
            for (;;) {
                SkipSpace();
                if (Peek() != '"') Fail("expected a key", i_);
                RawMember m;
                m.key = String();
                SkipSpace();
                if (Peek() != ':') Fail("expected ':'", i_);
                ++i_;
                SkipSpace();
                m.value = Value();
                out.push_back(m);
                SkipSpace();
                const char c = Peek();
                // Stepped over before it is judged, hence the `i_ - 1` in the message below.
                ++i_;
                if (c == '}') break;
                if (c != ',') Fail("expected ',' or '}'", i_ - 1);
            }
        }
        SkipSpace();
        if (i_ < t_.size()) Fail("more text after the object", i_);
        return out;
    }

    // The first key an object names twice, walking every object of the text.
    std::optional<std::string> RepeatedKey() {
        // Grows and shrinks together with `inObject`, so both backs describe the innermost open
        // bracket.
        std::vector<std::vector<std::string>> keys;  // of each open object; arrays have none
        std::vector<bool> inObject;
        // Tells a key from a string value: set by '{' and by a comma inside an object, cleared
        // once the key is read. In {"a":"a"} the second "a" is therefore not taken for a repeat.
        bool expectKey = false;
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == '"') {
                std::string_view raw = String();
                if (!inObject.empty() && inObject.back() && expectKey) {
                    std::optional<std::string> key = DecodeKey(raw);
                    if (!key) return std::nullopt;
                    for (const std::string& k : keys.back())
                        if (k == *key) return key;
                    keys.back().push_back(std::move(*key));
                    expectKey = false;
                }
                continue;
            }
            ++i_;
            if (c == '{' || c == '[') {
                inObject.push_back(c == '{');
                keys.emplace_back();
                expectKey = c == '{';
            } else if (c == '}' || c == ']') {
                if (inObject.empty()) return std::nullopt;
                inObject.pop_back();
                keys.pop_back();
            } else if (c == ',') {
                expectKey = !inObject.empty() && inObject.back();
            }
        }
        return std::nullopt;
    }

private:
    [[noreturn]] static void Fail(const std::string& what, size_t at) {
        throw std::runtime_error("not valid JSON: " + what + " at byte " + std::to_string(at));
    }
    // At the end of the text this gives '\0', which matches no expected character, so text cut
    // short fails the same checks as a wrong character.
    char Peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
    void SkipSpace() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
    }
    // Expects the index on the opening quote and leaves it after the closing one. A backslash
    // skips the byte after it too, so \" doesn't end the string; that skip may pass the end of the
    // text, hence `>=` below.
    std::string_view String() {
        const size_t start = i_++;
        while (i_ < t_.size() && t_[i_] != '"') i_ += t_[i_] == '\\' ? 2 : 1;
        if (i_ >= t_.size()) Fail("a text that is not closed", start);
        return t_.substr(start, ++i_ - start);
    }
    std::string_view Value() {
        const size_t start = i_;
        const char c = Peek();
        if (c == '"') return String();
        if (c == '{' || c == '[') {
            // Both kinds of bracket share one count: [{"a":1}] goes 1, 2, 1, 0 and ends there.
            // Whether the kinds pair up is not checked. Strings are skipped whole, so a bracket
            // inside one doesn't count.
            int depth = 0;
            while (i_ < t_.size()) {
                const char d = t_[i_];
                if (d == '"') {
                    String();
                    continue;
                }
                ++i_;
                if (d == '{' || d == '[') ++depth;
                else if ((d == '}' || d == ']') && --depth == 0) return t_.substr(start, i_ - start);
            }
            Fail("a list or object that is not closed", start);
        }
        while (i_ < t_.size() && std::string_view(",}] \t\r\n").find(t_[i_]) == std::string_view::npos) ++i_;
        // Nothing before the separator, as in {"a":,}.
        if (i_ == start) Fail("expected a value", start);
        return t_.substr(start, i_ - start);
    }
    std::string_view t_;
    size_t i_ = 0;
};

}  // namespace

// `raw` must not be empty, as substr(1) would throw; a lone quote gives nullopt.
std::optional<std::string> DecodeKey(std::string_view raw) {
    const std::string_view inner = raw.substr(1, raw.size() >= 2 ? raw.size() - 2 : 0);
    // Printable ASCII without a backslash already is its own decoded text, so the parser is spared
    // for such keys.
    bool plain = raw.size() >= 2;
    for (char c : inner) plain &= c != '\\' && static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80;
    if (plain) return std::string(inner);
    const std::string text(raw);
    // With exceptions off, a bad escape or invalid UTF-8 gives a discarded value, which is not a
    // string.
    Json k = Json::parse(text, nullptr, false);
    if (!k.is_string()) return std::nullopt;
    return k.get<std::string>();
}

std::vector<RawMember> SplitObject(std::string_view text) { return ShapeScanner(text).Members(); }

std::optional<std::string> FirstRepeatedKey(std::string_view text) { return ShapeScanner(text).RepeatedKey(); }

}  // namespace engine::json_text
