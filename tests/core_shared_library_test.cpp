// Libraries opened at first use: what works, and the one line a run without
// them prints instead of failing to start.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "engine/core/shared_library.h"

namespace {

using engine::SharedLibrary;

TEST(SharedLibrary, ResolvesTheEntryPointsOfAPresentLibrary) {
    // The first argument is the name used in failure messages, the second the file to open.
    SharedLibrary c = SharedLibrary::Open("the C library", "libc.so.6");
    std::size_t (*length)(const char*) = nullptr;
    c.Resolve(length, "strlen");
    // Both checks are ASSERTs because the call below goes through the pointer, and calling a null
    // one would crash the test run.
    ASSERT_EQ(c.failure(), "");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("crush"), 5u);
}

TEST(SharedLibrary, SaysWhatIsMissing) {
    struct Case {
        const char* name;
        const char* soname;
        const char* expected;  // the start of the failure
    };
    // The first text stops at the open bracket, since the reason that follows is left open here.
    // The second names only the first of the two absent entry points.
    const Case cases[] = {
        {"absent library", "libcrush-absent.so.9", "the test library libcrush-absent.so.9 could not be loaded ("},
        {"absent entry point", "libc.so.6", "the test library libc.so.6 lacks crush_absent_one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedLibrary so = SharedLibrary::Open("the test library", c.soname);
        void (*first)() = nullptr;
        void (*second)() = nullptr;
        // Resolve is called even when the library did not open, and the pointers must stay null.
        so.Resolve(first, "crush_absent_one");
        so.Resolve(second, "crush_absent_two");
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(second, nullptr);
        // Searching backwards from position 0 can match only there, so this means "starts with".
        EXPECT_EQ(so.failure().rfind(c.expected, 0), 0u) << so.failure();
        EXPECT_EQ(so.failure().find('\n'), std::string::npos);
    }
}

}  // namespace
