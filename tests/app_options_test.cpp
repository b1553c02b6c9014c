#include <gtest/gtest.h>

#include "app/options.h"
#include "engine/core/input_script.h"

namespace {

struct BadArgs {
    std::vector<std::string> args;
    const char* message;
};

class AppOptionsBad : public ::testing::TestWithParam<BadArgs> {};

TEST_P(AppOptionsBad, GiveOneLineNamingTheOption) {
    try {
        ParseOptions(GetParam().args);
        FAIL() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppOptionsBad,
    ::testing::Values(BadArgs{{"--fly"}, "unknown option '--fly'"},
                      BadArgs{{"--frames"}, "--frames: needs a value"},
                      BadArgs{{"--frames", "-3"}, "--frames: expected a whole number of at least 0, got '-3'"},
                      BadArgs{{"--frames", "12x"}, "--frames: expected a whole number of at least 0, got '12x'"},
                      BadArgs{{"--dt", "0"}, "--dt: expected a frame time in seconds above 0 and at most 1, got '0'"},
                      BadArgs{{"--dt", "nan"}, "--dt: expected a frame time in seconds above 0 and at most 1, got 'nan'"},
                      BadArgs{{"--size", "1080"}, "--size: expected WIDTHxHEIGHT in pixels (each 1 to 16384), got '1080'"},
                      BadArgs{{"--size", "0x5"}, "--size: expected WIDTHxHEIGHT in pixels (each 1 to 16384), got '0x5'"},
                      BadArgs{{"--replay", "r", "--autoplay"}, "--replay plays the recorded input: it can't be combined with --autoplay, --input or --record"},
                      BadArgs{{"--window"}, "--window: only with --replay"},
                      BadArgs{{"--size", "4294967297x100"},
                              "--size: expected WIDTHxHEIGHT in pixels (each 1 to 16384), got '4294967297x100'"},
                      BadArgs{{"--levels", "0"}, "--levels: expected a whole number from 1 to 2147483647, got '0'"},
                      BadArgs{{"--levels", "4294967297"},
                              "--levels: expected a whole number from 1 to 2147483647, got '4294967297'"},
                      BadArgs{{"--fl\ny"}, "unknown option '--fl\\ny'"}));

TEST(AppOptions, ParsesEveryValue) {
    Options o = ParseOptions({"--headless", "--frames", "30", "--dt", "0.02", "--seed", "7", "--size", "1536x2048",
                              "--prefs", "P", "--log", "L", "--dump", "D", "--autoplay", "--levels", "3"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(*o.frames, 30);
    EXPECT_FLOAT_EQ(*o.dt, 0.02f);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.width, 1536);
    EXPECT_EQ(o.height, 2048);
    EXPECT_EQ(o.prefs, "P");
    EXPECT_EQ(*o.levels, 3);
    EXPECT_TRUE(o.autoplay);
}

TEST(InputScript, ParsesEventsAndNamesTheBadLine) {
    auto events = engine::ParseInputScript("# hold\n0 press 540 960\n\n3 move 540 900\n10 release\n11 key Space\n", "in.txt");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].kind, engine::InputEvent::Kind::Move);
    EXPECT_EQ(events[1].pos.y, 900);
    EXPECT_EQ(events[3].key, "Space");
    for (auto [text, msg] : std::vector<std::pair<const char*, const char*>>{
             {"0 press 1\n", "in.txt:1: expected two pixel coordinates after press"},
             {"0 press 1 2\nx release\n", "in.txt:2: expected a frame number first, got \"x release\""},
             {"4 jump\n", "in.txt:1: unknown event \"jump\" (expected press, move, release or key)"},
             {"5 release\n4 release\n", "in.txt:2: frame numbers must not go down"},
             {"1 release now\n", "in.txt:1: unexpected \"now\" at the end of the line"},
             {"x\rpress\n", "in.txt:1: expected a frame number first, got \"x\\rpress\""}}) {
        try {
            engine::ParseInputScript(text, "in.txt");
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), msg);
        }
    }
}

}  // namespace
