/*
 * Checks small helpers for pushing into a list, picking random items and values, naming enum
 * values and finding components in a scene. The random helpers are measured against the engine's
 * own generator: a test seeds it, draws the wanted value, seeds it again with the same number and
 * calls the helper, so both must use the same draw. The push cases come from a parameter table,
 * and the scene searches run in the world of the engine fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "framework/utilities/collection_extensions.h"
#include "framework/utilities/framerok_extensions.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"

using Brastel::CollectionExtensions;
using Brastel::FramerokExtensions;
using engine::Random;

namespace {

struct PushCase {
    const char* name;
    std::vector<std::string> before;
    // The number of leading places that Push works on, not a limit on the final length: with 3, a
    // list of five items still has five afterwards.
    int maxCount;
    std::vector<std::string> after;
};
// GoogleTest finds this overload by argument type and uses it to print the parameter, so a failure
// shows the case name.
void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class FrameworkPush : public ::testing::TestWithParam<PushCase> {};

TEST_P(FrameworkPush, KeepsAWindowOfTheLastItems) {
    std::vector<std::string> list = GetParam().before;
    // With a, b, c, d, e and a count of 3, a drops out, b and c move forward, "new" takes the
    // third place, and d and e stay put.
    CollectionExtensions::Push(list, std::string("new"), GetParam().maxCount);
    EXPECT_EQ(list, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameworkPush,
    ::testing::Values(PushCase{"FullWindowShifts", {"a", "b", "c"}, 3, {"b", "c", "new"}},
                      PushCase{"EmptyAppends", {}, 3, {"new"}},
                      PushCase{"ShortAppends", {"a", "b"}, 3, {"a", "b", "new"}},
                      // Only the first maxCount places take part; the rest stay.
                      PushCase{"LongerListKeepsItsTail", {"a", "b", "c", "d", "e"}, 3, {"b", "c", "new", "d", "e"}},
                      PushCase{"WindowOfOne", {"a"}, 1, {"new"}},
                      PushCase{"WindowOfOneOnALongerList", {"a", "b"}, 1, {"new", "b"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FrameworkPushErrors, MaxCountBelowOneIsRefusedAndTheListKept) {
    // Zero is the nearest refused value. The list must come back unchanged, so the count has to be
    // checked before any item moves.
    for (int maxCount : {0, -1, -100}) {
        std::vector<int> list = {1, 2};
        EXPECT_THROW(CollectionExtensions::Push(list, 3, maxCount), std::invalid_argument);
        EXPECT_EQ(list, (std::vector<int>{1, 2}));
    }
}

TEST(FrameworkGetRandom, DrawsOneIndexWithTheEnginesIntegerDraw) {
    engine::Engine eng;  // its own random generator
    const std::vector<int> list = {10, 11, 12, 13, 14, 15};
    struct Case {
        // The first two are passed to GetRandom, the last two are the range it should draw from.
        // The upper end is exclusive, and a max of 0 stands for the size of the list: {2, 0} on
        // six items draws an index from 2 to 5.
        int min, max, drawMin, drawMax;
    };
    for (Case c : {Case{0, 0, 0, 6}, Case{2, 0, 2, 6}, Case{1, 3, 1, 3}, Case{5, 6, 5, 6}}) {
        for (uint64_t seed = 0; seed < 30; ++seed) {
            Random::Seed(seed);
            int want = Random::Range(c.drawMin, c.drawMax);
            Random::Seed(seed);
            // Not a possible index, so a call that failed to write the drawn index would be
            // noticed.
            int rng = -1;
            EXPECT_EQ(CollectionExtensions::GetRandom(list, &rng, c.min, c.max), list[size_t(want)]);
            EXPECT_EQ(rng, want);
            Random::Seed(seed);
            EXPECT_EQ(CollectionExtensions::GetRandom(list, c.min, c.max), list[size_t(want)]);
            // The count starts again at each Seed, so this covers just the call above: one pick
            // costs exactly one draw.
            EXPECT_EQ(Random::DrawCount(), 1u);
        }
    }
    Random::Seed(4);
    int want = Random::Range(0, 6);
    Random::Seed(4);
    EXPECT_EQ(CollectionExtensions::GetRandom(list), list[size_t(want)]);
}

TEST(FrameworkGetRandom, EmptyOrOutsideRangesThrowBeforeAnyDraw) {
    engine::Engine eng;  // its own random generator
    const std::vector<int> list = {1, 2, 3};
    struct Case {
        std::vector<int> list;
        int min, max;
    };
    // In order: an empty list, a start at the size of 3, an empty range, a reversed one, a
    // negative start and an end past the list. In {3, 0} the max becomes 3, which leaves nothing
    // to draw from.
    for (const Case& c : {Case{{}, 0, 0}, Case{list, 3, 0}, Case{list, 2, 2}, Case{list, 2, 1}, Case{list, -1, 2},
                          Case{list, 0, 4}}) {
        Random::Seed(1);
        EXPECT_THROW(CollectionExtensions::GetRandom(c.list, c.min, c.max), std::out_of_range)
            << c.min << ".." << c.max << " of " << c.list.size();
        // A refused call must not use up a draw, or it would shift the random values that follow.
        EXPECT_EQ(Random::DrawCount(), 0u);
    }
}

TEST(FrameworkFromMinMax, DrawsBetweenTheTwoComponents) {
    engine::Engine eng;  // its own random generator
    for (uint64_t seed = 0; seed < 30; ++seed) {
        Random::Seed(seed);
        float want = Random::Range(-2.0f, 5.0f);
        Random::Seed(seed);
        // Compared exactly, since the same seed and bounds must give the very same float.
        EXPECT_EQ(FramerokExtensions::FromMinMax({-2, 5}), want);
    }
}

// The values have gaps, so casts of 0 and 3 give a Fruit that has no name.
enum class Fruit { Apple = 1, Pear = 2, Plum = 7 };
// Not passed to ENGINE_ENUM, so even its declared values have no names to find.
enum class Unnamed { A, B };

}  // namespace

// Placed at global scope, which is why the unnamed namespace is closed before it and opened again
// after it.
ENGINE_ENUM(Fruit, {"Apple", 1}, {"Pear", 2}, {"Plum", 7})

namespace {

TEST(FrameworkEnumNames, NameOfEachValueAndEmptyForUnknown) {
    EXPECT_EQ(FramerokExtensions::GetName(Fruit::Plum), "Plum");
    EXPECT_EQ(FramerokExtensions::GetName(static_cast<Fruit>(3)), "");
    EXPECT_EQ(FramerokExtensions::GetName(Unnamed::B), "");
    // The unknown value keeps its place as an empty string, so the names still line up with the
    // items.
    std::vector<Fruit> basket = {Fruit::Pear, static_cast<Fruit>(0), Fruit::Apple};
    EXPECT_EQ(FramerokExtensions::GetNames(basket), (std::vector<std::string>{"Pear", "", "Apple"}));
}

class FinderProbe : public engine::Component {
    ENGINE_OBJECT(FinderProbe, engine::Component)
};
class FinderProbeChild : public FinderProbe {
    ENGINE_OBJECT(FinderProbeChild, FinderProbe)
};
ENGINE_REGISTER(FinderProbe) {}
ENGINE_REGISTER(FinderProbeChild) {}

class FrameworkSceneLookups : public testing_support::EngineTest {};

TEST_F(FrameworkSceneLookups, FindOnSceneTakesTheFirstOnAnActiveObject) {
    FinderProbe stray;  // on no object, so no search can find it
    // Both variables start out set, so a search without a result has to clear them actively.
    engine::Ref<FinderProbe> ref(&stray);
    FinderProbe* raw = &stray;
    FramerokExtensions::FindOnScene(ref);
    FramerokExtensions::FindOnScene(raw);
    EXPECT_FALSE(ref);
    EXPECT_EQ(raw, nullptr);

    // Three candidates in creation order: the first is passed over because its object is inactive,
    // the second counts although its class is derived, and the third comes too late.
    engine::GameObject* hidden = world().CreateObject("Hidden");
    hidden->SetActive(false);
    hidden->AddComponent<FinderProbe>();
    auto* derived = world().CreateObject("Derived")->AddComponent<FinderProbeChild>();
    world().CreateObject("Plain")->AddComponent<FinderProbe>();
    FramerokExtensions::FindOnScene(ref);
    FramerokExtensions::FindOnScene(raw);
    EXPECT_EQ(ref.get(), derived);
    EXPECT_EQ(raw, derived);
}

TEST_F(FrameworkSceneLookups, FindOrUseKeepsALiveFieldAndSearchesForADeadOne) {
    auto* a = world().CreateObject("A")->AddComponent<FinderProbe>();
    auto* b = world().CreateObject("B")->AddComponent<FinderProbe>();
    // Points at b although a search would return a, so getting b back shows that the field was
    // used.
    engine::Ref<FinderProbe> field(b);
    EXPECT_EQ(FramerokExtensions::FindOrUse(field), b);
    world().Destroy(b->gameObject());
    EXPECT_EQ(FramerokExtensions::FindOrUse(field), a);
    // The search result is only returned, not written back, so the dead field stays empty.
    EXPECT_FALSE(field);
    // The remaining probe is of the base class and does not match a search for the derived one.
    EXPECT_EQ(FramerokExtensions::FindOrUse(engine::Ref<FinderProbeChild>()), nullptr);
}

}  // namespace
