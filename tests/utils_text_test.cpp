/*
 * Checks the text that My builds for scores and clocks. Tables of input and expected text drive
 * the parameterised suites, while plain tests cover the overloads, the decimal separator and the
 * frame rate. The last two depend on process-wide state, the global locale and the engine clock,
 * which each test sets before calling My.
 */
#include <gtest/gtest.h>

#include <limits>
#include <locale>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "utils/my.h"
#include "support/case_names.h"

using engine::Time;

namespace {

struct ScoreCase {
    double score;
    const char* text;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ScoreCase.
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.score << " -> " << c.text; }

class UtilsScoreShow : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(UtilsScoreShow, Abbreviates) { EXPECT_EQ(My::ScoreShow(GetParam().score), GetParam().text); }

// Each suffix step cuts to one decimal before the next test against 990: 999999 becomes 999.9,
// then 0.9, hence "0.9M". Above 100 the decimal is rounded away instead, so 100.5 gives "101k".
// The suffixes run out at "bz", so 1e171 stays at 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, UtilsScoreShow,
    ::testing::Values(ScoreCase{0, "0"}, ScoreCase{989, "989"}, ScoreCase{989.6, "990"}, ScoreCase{990, "0.9k"},
                      ScoreCase{999, "0.9k"}, ScoreCase{1e3, "1k"}, ScoreCase{1.23e3, "1.2k"},
                      ScoreCase{1.29e3, "1.2k"}, ScoreCase{1.23e4, "12.3k"}, ScoreCase{1.23e5, "123k"},
                      ScoreCase{100.5e3, "101k"}, ScoreCase{999999, "0.9M"}, ScoreCase{1e6, "1M"},
                      ScoreCase{2147483647, "2.1B"}, ScoreCase{1e12, "1T"}, ScoreCase{1e15, "1aa"},
                      ScoreCase{2.5e16, "25aa"}, ScoreCase{1e90, "1az"}, ScoreCase{1e93, "1ba"},
                      ScoreCase{1e168, "1bz"}, ScoreCase{1e171, "1000bz"}, ScoreCase{-500, "-500"},
                      ScoreCase{-5e6, "-5000000"}, ScoreCase{-0.4, "0"}, ScoreCase{12.6, "13"},
                      ScoreCase{2.5, "3"}, ScoreCase{-2.5, "-3"},
                      ScoreCase{std::numeric_limits<double>::quiet_NaN(), "NaN"}),
                         testing_support::PrintedName());

TEST(UtilsScoreShowForms, FloatAndIntegerFormsWidenToDouble) {
    EXPECT_EQ(My::ScoreShow(1230.0f), "1.2k");
    EXPECT_EQ(My::ScoreShow(2147483647), "2.1B");
    EXPECT_EQ(My::ScoreShow(-7), "-7");
    EXPECT_EQ(My::ScoreShow(0.5f), "1");
}

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(UtilsScoreShowForms, UsesTheGlobalLocalesDecimalSeparator) {
    // The locale owns the new facet and deletes it, so no delete is needed here. The former locale
    // goes back before the check.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    std::string text = My::ScoreShow(1.23e4);
    std::locale::global(previous);
    EXPECT_EQ(text, "12,3k");
}

struct ClockCase {
    float timer;
    const char* text;
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.timer << " -> " << c.text; }

class UtilsTimeMinSec : public ::testing::TestWithParam<ClockCase> {};

TEST_P(UtilsTimeMinSec, MinutesAndSeconds) {
    EXPECT_EQ(My::TimeMinSec("ignored", GetParam().timer), GetParam().text);
}

// Minutes and seconds are truncated separately and share one sign: -65 splits into -1 and -5,
// giving "-01:05", while -0.5 truncates to zero and loses its sign. At 1e12f the minutes saturate,
// but the seconds remain the true remainder, 24.
INSTANTIATE_TEST_SUITE_P(Cases, UtilsTimeMinSec,
                         ::testing::Values(ClockCase{0, "00:00"}, ClockCase{59.9f, "00:59"}, ClockCase{60, "01:00"},
                                           ClockCase{600, "10:00"}, ClockCase{187, "03:07"},
                                           ClockCase{3725, "62:05"}, ClockCase{6000, "100:00"},
                                           ClockCase{9.99f, "00:09"}, ClockCase{-65, "-01:05"},
                                           ClockCase{-1, "-00:01"}, ClockCase{-0.5f, "00:00"},
                                           ClockCase{-600, "-10:00"}, ClockCase{-1e12f, "-2147483648:24"},
                                           ClockCase{1e12f, "2147483647:24"},
                                           ClockCase{std::numeric_limits<float>::quiet_NaN(), "00:00"}),
                         testing_support::PrintedName());

TEST(UtilsTimeMinSecFps, AppendsWholeFramesPerSecond) {
    engine::Engine eng;
    struct Case {
        float dt;
        const char* text;
    };
    // The rate is 1 / dt truncated, so 0.3 gives 3; a zero dt gives infinity, which saturates at
    // the largest int.
    for (Case c : {Case{0.25f, "03:07 4"}, Case{0.02f, "03:07 50"}, Case{0.3f, "03:07 3"},
                   Case{0.0f, "03:07 2147483647"}}) {
        Time::Reset();
        Time::BeginFrame(c.dt);
        EXPECT_EQ(My::TimeMinSec("", 187, true), c.text);
    }
}

}  // namespace
