/*
 * Checks the helpers of My that choose from or reorder a list: the closest and farthest object,
 * the shuffle, and the index of the smallest and largest value. The pick tests place objects at
 * known distances from a target and expect the same element from each overload. The shuffle tests
 * work out the expected permutation with the same seed and then seed again before the real call.
 * Ties go to the lowest index throughout, and the index helpers return -1 when there is no answer.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "support/engine_fixture.h"
#include "utils/my.h"
#include "support/case_names.h"

using engine::GameObject;
using engine::Random;
using engine::Transform;
using engine::Vec3;

namespace {

// closest and farthest are indices into distances, with ties already resolved to the first.
struct PickCase {
    const char* name;
    std::vector<float> distances;  // of each element from the target, along x
    int closest;
    int farthest;
};
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class UtilsPickScene : public testing_support::EngineTest {
protected:
    // Target at (1, 2, 3); element i at distance distances[i] from it, in
    // alternating directions so sign mistakes show.
    void Build(const std::vector<float>& distances) {
        target_ = world().CreateObject("Target");
        target_->transform()->SetPosition({1, 2, 3});
        for (size_t i = 0; i < distances.size(); ++i) {
            GameObject* g = world().CreateObject("E" + std::to_string(i));
            // Even elements go up z and odd ones down. Distances {5, 2, 2} from z 3 give z 8, 1
            // and 5, so the two at distance 2 lie on opposite sides of the target and still have
            // to tie.
            float sign = i % 2 ? -1.0f : 1.0f;
            g->transform()->SetPosition(Vec3{1, 2, 3} + Vec3{0, 0, sign * distances[i]});
            // Both lists are filled together, so one index means the same element whether a test
            // passes objects or transforms.
            objects_.push_back(g);
            transforms_.push_back(g->transform());
        }
    }
    GameObject* target_ = nullptr;
    std::vector<GameObject*> objects_;
    std::vector<Transform*> transforms_;
};

class UtilsPick : public UtilsPickScene, public ::testing::WithParamInterface<PickCase> {};

TEST_P(UtilsPick, EveryOverloadPicksTheSameElementWithTiesToTheLowestIndex) {
    Build(GetParam().distances);
    Transform* tt = target_->transform();
    const int want = GetParam().closest;
    // Each entry turns the returned pointer into its index in the list. A pointer that is not in
    // the list gives the list's size, which matches no expected index.
    std::vector<std::function<int()>> closest = {
        [&] { return int(std::find(transforms_.begin(), transforms_.end(), My::Closest(tt, transforms_)) - transforms_.begin()); },
        [&] { return int(std::find(objects_.begin(), objects_.end(), My::Closest(target_, objects_)) - objects_.begin()); },
        [&] { return int(std::find(objects_.begin(), objects_.end(), My::Closest(objects_, target_)) - objects_.begin()); },
        [&] { return int(std::find(transforms_.begin(), transforms_.end(), My::Closest(transforms_, tt)) - transforms_.begin()); },
    };
    for (size_t i = 0; i < closest.size(); ++i) EXPECT_EQ(closest[i](), want) << "overload " << i;

    // No case expects -5, so an overload that fails to write the index is caught. It is set back
    // before each call so that an earlier result can't stand in.
    int index = -5;
    EXPECT_EQ(My::Closest(target_, objects_, index), objects_[size_t(want)]);
    EXPECT_EQ(index, want);
    index = -5;
    EXPECT_EQ(My::Closest(tt, transforms_, index), transforms_[size_t(want)]);
    EXPECT_EQ(index, want);
    index = -5;
    EXPECT_EQ(My::Closest(objects_, target_, index), objects_[size_t(want)]);
    EXPECT_EQ(index, want);
    index = -5;
    EXPECT_EQ(My::Closest(transforms_, tt, index), transforms_[size_t(want)]);
    EXPECT_EQ(index, want);

    const int far = GetParam().farthest;
    EXPECT_EQ(My::Farest(tt, transforms_), transforms_[size_t(far)]);
    EXPECT_EQ(My::Farest(target_, objects_), objects_[size_t(far)]);
    index = -5;
    EXPECT_EQ(My::Farest(tt, transforms_, index), transforms_[size_t(far)]);
    EXPECT_EQ(index, far);
    index = -5;
    EXPECT_EQ(My::Farest(target_, objects_, index), objects_[size_t(far)]);
    EXPECT_EQ(index, far);
}

// In {5, 2, 2} the first 2 wins as closest, index 1, and 5 is farthest, index 0. When all
// distances are equal both answers are index 0.
INSTANTIATE_TEST_SUITE_P(Cases, UtilsPick,
                         ::testing::Values(PickCase{"TiesAfterAFartherFirst", {5, 2, 2}, 1, 0},
                                           PickCase{"FarthestTie", {3, 7, 7}, 0, 1},
                                           PickCase{"AllOnTheTarget", {0, 0, 0}, 0, 0},
                                           PickCase{"OneElement", {4}, 0, 0},
                                           PickCase{"LastIsBest", {9, 8, 1, 10}, 2, 3},
                                           PickCase{"AllEqual", {2, 2, 2, 2}, 0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(UtilsPickScene, EmptyListThrowsOutOfRangeWithIndexZero) {
    Build({});
    // Starting from 7 shows that the index is set to 0 even though the call throws.
    int index = 7;
    EXPECT_THROW(My::Closest(target_, objects_, index), std::out_of_range);
    EXPECT_EQ(index, 0);
    index = 7;
    EXPECT_THROW(My::Farest(target_->transform(), transforms_, index), std::out_of_range);
    EXPECT_EQ(index, 0);
    EXPECT_THROW(My::Closest(transforms_, target_->transform()), std::out_of_range);
}

TEST_F(UtilsPickScene, NullTargetOrElementIsRefused) {
    Build({1, 2});
    // Goes into the object list alone, so the second check below, which uses the transforms,
    // throws because of its null target and not because of an element.
    objects_.push_back(nullptr);
    EXPECT_THROW(My::Closest(target_, objects_), std::invalid_argument);
    EXPECT_THROW(My::Farest(static_cast<Transform*>(nullptr), transforms_), std::invalid_argument);
}

// The permutation the shuffle must produce from `seed`: r drawn in [0, m),
// swapped with position m - 1, for m = n down to 2.
template <class T>
std::vector<T> ExpectedShuffle(std::vector<T> v, uint64_t seed, std::vector<int>* bounds = nullptr) {
    // Leaves the shared generator advanced by the draws below, so the caller has to seed again
    // before running the real shuffle.
    Random::Seed(seed);
    for (int m = int(v.size()); m > 1; --m) {
        if (bounds) bounds->push_back(m);
        // Range(0, m) excludes m for integers, so the drawn position is within the part not yet
        // settled. It may equal m - 1, and then the element stays where it is.
        std::swap(v[size_t(Random::Range(0, m))], v[size_t(m - 1)]);
    }
    return v;
}

TEST(UtilsShuffle, WalksDownFromTheLastPositionWithOneDrawPerStep) {
    engine::Engine eng;  // its own random generator
    for (size_t n : {0u, 1u, 2u, 3u, 5u, 17u}) {
        std::vector<int> original(n);
        // Distinct values, 0, 10, 20 and so on, let the comparison tell any two orders apart.
        for (size_t i = 0; i < n; ++i) original[i] = int(i) * 10;
        for (uint64_t seed = 0; seed < 20; ++seed) {
            std::vector<int> bounds;
            std::vector<int> want = ExpectedShuffle(original, seed, &bounds);
            std::vector<int> list = original;
            Random::Seed(seed);
            std::vector<int>& back = My::Shuffle(list);
            // The same list has to come back by reference, not a shuffled copy.
            EXPECT_EQ(&back, &list);
            EXPECT_EQ(list, want) << "n " << n << " seed " << seed;
            // The walk stops at m = 2, so n elements cost n - 1 draws, 4 for n = 5. Lists of 0 or
            // 1 make none, and the test for n > 1 keeps the unsigned subtraction from wrapping at
            // 0.
            EXPECT_EQ(Random::DrawCount(), n > 1 ? n - 1 : 0);
            if (n == 5) {
                EXPECT_EQ(bounds, (std::vector<int>{5, 4, 3, 2}));
            }
        }
    }
}

TEST(UtilsShuffle, ArraysShuffleInPlaceLikeLists) {
    engine::Engine eng;  // its own random generator
    std::array<Vec3, 4> a = {Vec3{1, 0, 0}, Vec3{2, 0, 0}, Vec3{3, 0, 0}, Vec3{4, 0, 0}};
    std::vector<Vec3> want = ExpectedShuffle(std::vector<Vec3>(a.begin(), a.end()), 9);
    Random::Seed(9);
    std::span<Vec3> back = My::Shuffle(std::span<Vec3>(a));
    // The returned span must view the caller's own array; the next check then reads the result
    // from the array itself.
    EXPECT_EQ(back.data(), a.data());
    EXPECT_EQ(std::vector<Vec3>(a.begin(), a.end()), want);

    float one[1] = {3.5f};
    Random::Seed(1);
    // A plain array is accepted directly. One element leaves nothing to swap, so no draw is made.
    My::Shuffle(one);
    EXPECT_EQ(one[0], 3.5f);
    EXPECT_EQ(Random::DrawCount(), 0u);

    std::vector<engine::Color> colours = {engine::Color::White(), engine::Color::Black(), engine::Color::Clear()};
    std::vector<engine::Color> wantColours = ExpectedShuffle(colours, 4);
    Random::Seed(4);
    EXPECT_EQ(My::Shuffle(colours), wantColours);
}

// minimal and maximal are indices into values, not the values themselves; -1 means none was found.
struct ExtremeCase {
    std::vector<float> values;
    int minimal;
    int maximal;
};
void PrintTo(const ExtremeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.values); }

class UtilsExtremeFloat : public ::testing::TestWithParam<ExtremeCase> {};

TEST_P(UtilsExtremeFloat, FirstOccurrenceOfTheExtremeOrMinusOne) {
    const auto& c = GetParam();
    // Minimal and Smallest must agree, and so must Maximal and Biggest.
    EXPECT_EQ(My::Minimal(c.values), c.minimal);
    EXPECT_EQ(My::Smallest(c.values), c.minimal);
    EXPECT_EQ(My::Maximal(c.values), c.maximal);
    EXPECT_EQ(My::Biggest(c.values), c.maximal);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();

// NaN is passed over: {NaN, 4, 2} gives 2 and 1, and a list of NaN alone gives -1 for both. An
// infinity is not found at its own far end, so {inf} has no minimum but a maximum at 0, and {-inf}
// the reverse. The largest finite float is still found both ways.
INSTANTIATE_TEST_SUITE_P(Cases, UtilsExtremeFloat,
                         ::testing::Values(ExtremeCase{{3, 1, 1}, 1, 0}, ExtremeCase{{2, 9, 9}, 0, 1},
                                           ExtremeCase{{}, -1, -1}, ExtremeCase{{-0.5f}, 0, 0},
                                           ExtremeCase{{kNaN, kNaN}, -1, -1}, ExtremeCase{{kNaN, 4, 2}, 2, 1},
                                           ExtremeCase{{kInf}, -1, 0}, ExtremeCase{{-kInf}, 0, -1},
                                           ExtremeCase{{kMax, kMax}, 0, 0}, ExtremeCase{{-kMax, 1}, 0, 1}),
                         testing_support::PrintedName());

TEST(UtilsExtremeInt, FirstOccurrenceAndTheTypeLimits) {
    struct Case {
        std::vector<int> values;
        int minimal, maximal;
    };
    // Unlike the infinities, the limits of int are ordinary values: {hi, hi} gives 0 for the
    // minimum as well, and {lo, 0, lo} finds its minimum at 0.
    const int hi = std::numeric_limits<int>::max(), lo = std::numeric_limits<int>::min();
    // In {5, -2, 7, -2, 7} both extremes occur twice, and the first of each is expected: index 1
    // for -2 and index 2 for 7.
    for (const Case& c : {Case{{3, 1, 1}, 1, 0}, Case{{2, 9, 9}, 0, 1}, Case{{}, -1, -1}, Case{{hi, hi}, 0, 0},
                          Case{{lo, 0, lo}, 0, 1}, Case{{5, -2, 7, -2, 7}, 1, 2}}) {
        EXPECT_EQ(My::Minimal(c.values), c.minimal);
        EXPECT_EQ(My::Smallest(c.values), c.minimal);
        EXPECT_EQ(My::Maximal(c.values), c.maximal);
        EXPECT_EQ(My::Biggest(c.values), c.maximal);
    }
}

}  // namespace
