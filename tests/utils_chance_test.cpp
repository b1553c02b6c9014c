/*
 * Checks the random and haptic helpers of My against the engine's own services. The random tests
 * seed the generator, make the draws a helper is expected to make, seed it again with the same
 * value and compare the helper's result and draw count. The haptic tests send requests through
 * My::Vibro or Haptics and read back the record, the backend's calls and the log.
 */
#include <gtest/gtest.h>

#include "engine/core/haptics.h"
#include "engine/core/log.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "utils/my.h"

using engine::HapticType;
using engine::Haptics;
using engine::Random;
using engine::Vec3;

namespace {

// Replays the generator from `seed` so a test can see the draws a helper
// should have made.
struct Replay {
    // This reseeds the one generator the helpers use too, so a test must seed again before calling
    // the helper, or the helper would continue after the replayed draws.
    explicit Replay(uint64_t seed) { Random::Seed(seed); }
    float Float(float min, float max) { return Random::Range(min, max); }
};

TEST(UtilsChance, RandComparesOneDrawFrom0To100StrictlyBelowThePercentage) {
    engine::Engine eng;  // its own random generator
    for (float percentage : {0.0f, 0.5f, 15.0f, 50.0f, 99.9f, 100.0f}) {
        for (uint64_t seed = 0; seed < 200; ++seed) {
            float draw = Replay(seed).Float(0, 100);
            Random::Seed(seed);
            EXPECT_EQ(My::Rand(percentage), draw < percentage) << percentage << " seed " << seed;
            // Seeding also restarts the count: the replay's own draw is not in it.
            EXPECT_EQ(Random::DrawCount(), 1u);
        }
    }
}

TEST(UtilsChance, RandAtTheEndsOfTheScale) {
    engine::Engine eng;  // its own random generator
    Random::Seed(3);
    for (int i = 0; i < 20000; ++i) {
        EXPECT_FALSE(My::Rand(0));
        // Just above 100, so that even a draw of exactly 100 passes; at 0 a draw of 0 must still
        // fail, as the comparison is strict.
        EXPECT_TRUE(My::Rand(100.0001f));
        EXPECT_TRUE(My::Rand(250));
        EXPECT_FALSE(My::Rand(-5));
    }
}

TEST(UtilsChance, RandomVector3NormalisesDrawsTakenXThenYThenZ) {
    engine::Engine eng;  // its own random generator
    for (uint64_t seed = 0; seed < 50; ++seed) {
        Replay r(seed);
        // Separate declarators are evaluated left to right, which fixes the order of the draws. As
        // arguments of one call their order would be unspecified.
        float x = r.Float(-1, 1), y = r.Float(-1, 1), z = r.Float(-1, 1);
        Vec3 expected = Vec3{x, y, z}.Normalized();
        Random::Seed(seed);
        Vec3 v = My::RandomVector3();
        EXPECT_EQ(v, expected);
        EXPECT_NEAR(v.Length(), 1.0f, 1e-5f);
        Random::Seed(seed);
        Vec3 scaled = My::RandomVector3(4.5f);
        EXPECT_NEAR(scaled.Length(), 4.5f, 1e-4f);
        EXPECT_EQ(scaled, expected * 4.5f);
        // Counts the scaled call alone, as the seed was set again just before it: scaling costs no
        // extra draw.
        EXPECT_EQ(Random::DrawCount(), 3u);
    }
}

TEST(UtilsChance, RandomVector3WithRangesDrawsEachComponentInItsOwnRangeUnnormalised) {
    engine::Engine eng;  // its own random generator
    for (uint64_t seed = 0; seed < 50; ++seed) {
        Replay r(seed);
        float x = r.Float(10, 20), y = r.Float(-3, -2), z = r.Float(0, 0);
        Random::Seed(seed);
        Vec3 v = My::RandomVector3(10, 20, -3, -2, 0, 0);
        EXPECT_EQ(v, (Vec3{x, y, z}));
        EXPECT_GE(v.x, 10);
        EXPECT_LE(v.x, 20);
        EXPECT_GE(v.y, -3);
        EXPECT_LE(v.y, -2);
        EXPECT_EQ(v.z, 0);
    }
}

// The haptics (backend and record) are the engine's: each test has its own.
class UtilsHaptics : public ::testing::Test {
protected:
    engine::Engine eng_;
};

TEST_F(UtilsHaptics, VibroPlaysSuccessUnlessToldOtherwise) {
    My::Vibro();
    My::Vibro(HapticType::HeavyImpact);
    EXPECT_EQ(Haptics::Played(), (std::vector<HapticType>{HapticType::Success, HapticType::HeavyImpact}));
}

TEST_F(UtilsHaptics, BackendGetsEveryKindButNoneAndTheLogGetsAll) {
    std::vector<HapticType> device;
    int vibrations = 0;
    // The lambdas hold references to the locals above, so those must outlive the calls made
    // through the backend here.
    Haptics::SetBackend({[&](HapticType t) { device.push_back(t); }, [&] { ++vibrations; }});
    engine::LogCapture log;
    // Kinds 0 to 9 make ten requests. Kind 9 is none, so the backend gets nine, ending with 8,
    // while the record keeps all ten.
    for (int n = 0; n <= 9; ++n) My::Vibro(static_cast<HapticType>(n));
    Haptics::Vibrate();
    EXPECT_EQ(device.size(), 9u);
    EXPECT_EQ(device.back(), HapticType::SoftImpact);
    EXPECT_EQ(Haptics::Played().size(), 10u);
    EXPECT_EQ(vibrations, 1);
    EXPECT_EQ(Haptics::VibrateCount(), 1);
    EXPECT_TRUE(log.Contains("haptic feedback: success (1)", engine::LogLevel::Debug));
    EXPECT_TRUE(log.Contains("haptic feedback: none (9)", engine::LogLevel::Debug));
}

TEST_F(UtilsHaptics, RecordKeepsOnlyTheMostRecentRequests) {
    // Fills the record to its limit, so the next request has to push an older one out rather than
    // lengthen it.
    for (size_t i = 0; i < Haptics::kRecordLimit; ++i) Haptics::Play(HapticType::Selection);
    Haptics::Play(HapticType::Failure);
    EXPECT_EQ(Haptics::Played().size(), Haptics::kRecordLimit);
    EXPECT_EQ(Haptics::Played().back(), HapticType::Failure);
}

}  // namespace
