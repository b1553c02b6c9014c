/*
 * Feeds command lines to the option parser and scripts to the input script parser, in process, and
 * checks the parsed values or the exact text of the error. Bad input must surface as an exception
 * whose whole message matches, so rewording a message means changing its row here. Scripts are
 * read two ways: from one string that yields a list of events, and through a reader that pulls
 * them from a stream one at a time. For the second way a stream buffer makes its script on demand
 * and counts the bytes, which shows how far ahead the reader has read.
 */
#include <gtest/gtest.h>

#include <istream>
#include <streambuf>

#include "app/options.h"
#include "engine/core/input_script.h"
#include "support/case_names.h"

namespace {

// The arguments go in without a program name. The message is the exception's bare text, without
// the "crush: " that the executable puts before it.
struct BadArgs {
    std::vector<std::string> args;
    std::string message;
};

class AppOptionsBad : public ::testing::TestWithParam<BadArgs> {};

TEST_P(AppOptionsBad, GiveOneLineNamingTheOption) {
    try {
        ParseOptions(GetParam().args);
        // Reached only when the arguments were accepted. An exception of another type isn't caught
        // here, and gtest reports it as a failure of this case.
        FAIL() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// The large numbers are picked for what wrapping would make of them. In 32 bits 4294967296 becomes
// 0 and 4294967297 becomes 1, and 1 would pass as a valid level count or width.
// 18446744073709551616 is 2^64, one more than an unsigned 64-bit seed can hold. In "0x5" the x
// separates width 0 from height 5, so the width is out of range.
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
                      BadArgs{{"--record", ""}, "--record: expected a file name, got an empty value"},
                      BadArgs{{"--levels", "0"}, "--levels: expected a whole number from 1 to 2147483647, got '0'"},
                      // Too large for the value: refused, never wrapped round to a small one.
                      BadArgs{{"--levels", "4294967296"},
                              "--levels: expected a whole number from 1 to 2147483647, got '4294967296'"},
                      BadArgs{{"--levels", "4294967297"},
                              "--levels: expected a whole number from 1 to 2147483647, got '4294967297'"},
                      BadArgs{{"--size", "4294967297x100"},
                              "--size: expected WIDTHxHEIGHT in pixels (each 1 to 16384), got '4294967297x100'"},
                      BadArgs{{"--seed", "18446744073709551616"},
                              "--seed: expected a whole number of at least 0, got '18446744073709551616'"},
                      // A value is echoed short and printable, whatever was given.
                      BadArgs{{"--frames", std::string(100000, '9')},
                              "--frames: expected a whole number of at least 0, got '" + std::string(60, '9') + "...'"},
                      BadArgs{{"--dt", "\x1b[2J\xff"},
                              "--dt: expected a frame time in seconds above 0 and at most 1, got '\\x1b[2J\\xff'"},
                      BadArgs{{"--fl\ny"}, "unknown option '--fl\\ny'"},
                      // An empty name is an unset variable in a script, not "the default".
                      BadArgs{{"--dump", ""}, "--dump: expected a file name, got an empty value"},
                      BadArgs{{"--log", ""}, "--log: expected a file name, got an empty value"},
                      BadArgs{{"--analytics", ""}, "--analytics: expected a file name, got an empty value"},
                      BadArgs{{"--screenshot", ""}, "--screenshot: expected a file name, got an empty value"},
                      BadArgs{{"--scene", ""}, "--scene: expected a file name, got an empty value"},
                      BadArgs{{"--input", ""}, "--input: expected a file name, got an empty value"},
                      BadArgs{{"--prefs", ""}, "--prefs: expected a folder, got an empty value"}),
                         testing_support::NameBy([](const BadArgs& c) {
        // Names within a suite must be unique. Several rows share an option, so the values are
        // joined in as well.
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        return joined;
    }));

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
    // Six lines give four events: the comment and the blank line yield none, so events[1] is the
    // move on the fourth line.
    auto events = engine::ParseInputScript("# hold\n0 press 540 960\n\n3 move 540 900\n10 release\n11 key Space\n", "in.txt");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].kind, engine::InputEvent::Kind::Move);
    EXPECT_EQ(events[1].pos.y, 900);
    EXPECT_EQ(events[3].key, "Space");
    // The last line needs no newline; a Windows line end is one.
    EXPECT_EQ(engine::ParseInputScript("0 press 1 2\r\n4 release", "in.txt").size(), 2u);
    // Builds a line of exactly the permitted length: "0 release" has 9 bytes and substr(8) leaves
    // kMaxInputLine - 9 spaces. It must still parse, trailing spaces included, and the newline
    // doesn't count towards the limit.
    const std::string longest(engine::kMaxInputLine - 1, ' ');
    EXPECT_EQ(engine::ParseInputScript("0 release" + longest.substr(8) + "\n1 release\n", "in.txt").size(), 2u);

    // Quoted excerpts stop after 60 characters of the script: "0 " and 58 x's in the long-line
    // row. The row with control bytes passes its length, 22, which has to change with the text.
    for (auto [text, msg] : std::vector<std::pair<std::string, std::string>>{
             {"0 press 1\n", "in.txt:1: expected two pixel coordinates after press"},
             // Whatever the line holds, the message quotes a short printable excerpt of it.
             {std::string("1 release\n\x01\xff\x1b[2J \"go\"\n", 22),
              "in.txt:2: expected a frame number first, got \"\\x01\\xff\\x1b[2J \"go\"\""},
             {"0 " + std::string(10'000'000, 'x') + "\n",
              "in.txt:1: a line longer than 4096 bytes: \"0 " + std::string(58, 'x') + "...\""},
             {"2 " + std::string(200, 'y') + "\n",
              "in.txt:1: unknown event \"" + std::string(60, 'y') + "...\" (expected press, move, release or key)"},
             {"0 press 1 2\nx release\n", "in.txt:2: expected a frame number first, got \"x release\""},
             {"4 jump\n", "in.txt:1: unknown event \"jump\" (expected press, move, release or key)"},
             {"5 release\n4 release\n", "in.txt:2: frame numbers must not go down"},
             {"1 release now\n", "in.txt:1: unexpected \"now\" at the end of the line"},
             {"x\rpress\n", "in.txt:1: expected a frame number first, got \"x\\rpress\""}}) {
        try {
            engine::ParseInputScript(text, "in.txt");
            // Not FAIL(), which would return and leave the remaining rows untried.
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), msg);
        }
    }
}

// Hands out a script of `lines` press events a chunk at a time, made as it
// is asked for, and counts what it has made: a reader that wanted the whole
// script up front would show it here.
class GeneratedScript : public std::streambuf {
public:
    explicit GeneratedScript(long long lines) : lines_(lines) {}
    long long bytesMade() const { return made_; }

protected:
    // Called when the buffer has been used up, so the old chunk can be overwritten. A chunk ends
    // with the line that brings it to 4096 bytes or more, so lines are never split between chunks.
    int_type underflow() override {
        chunk_.clear();
        while (next_ < lines_ && chunk_.size() < 4096) chunk_ += std::to_string(next_++) + " press 10 20\n";
        if (chunk_.empty()) return traits_type::eof();
        made_ += static_cast<long long>(chunk_.size());
        // The read pointers point into chunk_ itself, so it must stay untouched until the next
        // call.
        setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
        return traits_type::to_int_type(chunk_[0]);
    }

private:
    // next_ is both the count of lines made and the frame number of the next one.
    long long lines_, next_ = 0, made_ = 0;
    std::string chunk_;
};

TEST(InputScript, ReadsAsItGoes) {
    constexpr long long kLines = 500'000;  // about 10 MB of script
    GeneratedScript source(kLines);
    // The stream holds just a pointer to source, so source is declared before the reader that
    // takes the stream over, and outlives it.
    auto in = std::make_unique<std::istream>(&source);
    engine::InputScriptReader reader(std::move(in), "big.txt");
    auto first = reader.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame, 0);
    // One chunk read for the first event: the rest of the script is still unmade.
    EXPECT_LE(source.bytesMade(), 8192);
    // Starts at 1 because the first event was already taken above.
    long long count = 1, last = 0;
    while (auto e = reader.Next()) {
        ++count;
        last = e->frame;
    }
    EXPECT_EQ(count, kLines);
    // Frames run from 0, so 500,000 lines end at frame 499,999.
    EXPECT_EQ(last, kLines - 1);
}

}  // namespace
