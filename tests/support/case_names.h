// Names for the cases of a table-driven (parameterised) test. Without a name
// generator a case is known by its index, and CTest shows the bytes of its
// value, which change from build to build; Build.TestNames fails either.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace testing_support {

// `text` as a test name: letters and digits kept, a '-' before a number
// (digits or "inf") made "minus", any other run of characters one '_' (none
// at either end), cut after 80 characters; "empty" when nothing is left.
inline std::string CaseName(std::string_view text) {
    constexpr std::size_t kLongest = 80;
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isalnum(c)) {
            if (gap && !out.empty()) out += '_';
            gap = false;
            out += static_cast<char>(c);
        } else if (c == '-' && i + 1 < text.size() &&
                   (std::isdigit(static_cast<unsigned char>(text[i + 1])) || text.substr(i + 1, 3) == "inf")) {
            if (!out.empty()) out += '_';
            gap = false;
            out += "minus";
        } else {
            gap = true;
        }
    }
    if (out.size() > kLongest) out.resize(kLongest);
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "empty" : out;
}

// A name generator for INSTANTIATE_TEST_SUITE_P: each case named
// CaseName(label(param)). The labels of one table must differ.
template <class Label>
auto NameBy(Label label) {
    return [label](const auto& info) { return CaseName(label(info.param)); };
}

// A name generator naming each case by how the test framework prints it
// (the type's PrintTo).
struct PrintedName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return CaseName(::testing::PrintToString(info.param));
    }
};

}  // namespace testing_support
