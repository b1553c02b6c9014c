/*
 * Checks My::Interpolate, which moves a value one frame's step from a start towards an end, and
 * My::LookAtSmooth, which turns a transform towards a target. Both depend on the engine clock, so
 * a test sets the frame time with Time::BeginFrame before the call, while an Engine is alive. The
 * interpolation tests need just that clock and own a bare Engine; the turning tests also need
 * objects in a world and take both from the shared engine fixture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "support/engine_fixture.h"
#include "utils/my.h"

using engine::Quat;
using engine::Time;
using engine::Vec2;
using engine::Vec3;

namespace {

struct EaseCase {
    const char* name;
    float target, start, end;
    bool smooth;
    float result;
    float percent;  // as the Percent form reports it
};
void PrintTo(const EaseCase& c, std::ostream* os) { *os << c.name; }

// Frame time 0.1 s and TimeTo 1 s: an unsmoothed step is a tenth of the span.
class UtilsInterpolate : public ::testing::TestWithParam<EaseCase> {
protected:
    // The fixture's members, eng_ among them, are built before SetUp runs, so the clock exists
    // when the frame begins. Repeated calls in one test all see this same 0.1 s.
    void SetUp() override { Time::BeginFrame(0.1f); }
    engine::Engine eng_;  // a fresh clock
};

TEST_P(UtilsInterpolate, OneFrameStep) {
    const EaseCase& c = GetParam();
    EXPECT_FLOAT_EQ(My::Interpolate(c.target, c.start, c.end, 1.0f, c.smooth), c.result);
    // No case expects -99, so a call that leaves percent unwritten fails. The reported value is
    // the progress before the step: 5 on the way from 0 to 10 gives 0.5 although the result is
    // already 6. A step that reaches the end reports 1 instead.
    float percent = -99;
    EXPECT_FLOAT_EQ(My::Interpolate(c.target, c.start, c.end, 1.0f, percent, c.smooth), c.result);
    EXPECT_NEAR(percent, c.percent, 1e-6f);
}

// In a descending span the step is negative: 11 lies before the start of 10, so the value restarts
// at 9.99 and a step of -1 gives 8.99.
INSTANTIATE_TEST_SUITE_P(
    Cases, UtilsInterpolate,
    ::testing::Values(
        EaseCase{"AtTheEndStays", 10, 0, 10, true, 10, 1},
        EaseCase{"PlainStep", 5, 0, 10, false, 6, 0.5f},
        EaseCase{"SmoothMiddleDoubles", 5, 0, 10, true, 7, 0.5f},
        EaseCase{"SmoothAtStartCrawls", 0, 0, 10, true, 0.27f, 0},
        EaseCase{"SmoothFirstQuarterGrows", 1, 0, 10, true, 1.8f, 0.1f},
        EaseCase{"SmoothLastQuarterShrinks", 9.5f, 0, 10, true, 9.9f, 0.95f},
        // A step past the end gives the end itself and a percent of exactly 1.
        EaseCase{"OvershootClamps", 9.9f, 0, 10, false, 10, 1},
        // Outside the span: restart a hundredth of a step past Start, then step.
        EaseCase{"BeyondEndReenters", 12, 0, 10, true, 0.01f + 0.27f, 0.001f},
        EaseCase{"BeforeStartReenters", -3, 0, 10, false, 1.01f, 0.001f},
        EaseCase{"DescendingStep", 5, 10, 0, false, 4, 0.5f},
        EaseCase{"DescendingClamps", 0.5f, 10, 0, false, 0, 1},
        EaseCase{"DescendingBeforeStartReenters", 11, 10, 0, false, 8.99f, 0.001f},
        EaseCase{"OffsetSpan", 150, 100, 200, false, 160, 0.5f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UtilsInterpolate, EmptySpanLeavesTheValueAlone) {
    EXPECT_EQ(My::Interpolate(3.0f, 5.0f, 5.0f, 1.0f), 3.0f);
    EXPECT_EQ(My::Interpolate(5.0f, 5.0f, 5.0f, 1.0f), 5.0f);
    float percent = 0;
    EXPECT_EQ(My::Interpolate(7.0f, 5.0f, 5.0f, 1.0f, percent), 7.0f);
    // The progress is (7 - 5) / 0, which is infinite in float arithmetic, while the value itself
    // stays put.
    EXPECT_TRUE(std::isinf(percent));
}

TEST_F(UtilsInterpolate, TimeToScalesTheStep) {
    EXPECT_FLOAT_EQ(My::Interpolate(5.0f, 0.0f, 10.0f, 2.0f, false), 5.5f);
    EXPECT_FLOAT_EQ(My::Interpolate(5.0f, 0.0f, 10.0f, 0.5f, false), 7.0f);
}

TEST_F(UtilsInterpolate, ReachesTheEndInTimeToSecondsUnsmoothed) {
    float v = 0;
    int frames = 0;
    // The exact comparison can end the loop because the last step lands on 10 itself. The limit of
    // 100 turns a value that settles elsewhere into a failure instead of a hang.
    while (v != 10 && frames < 100) {
        v = My::Interpolate(v, 0, 10, 1.0f, false);
        ++frames;
    }
    EXPECT_EQ(v, 10);
    EXPECT_EQ(frames, 10);
}

TEST_F(UtilsInterpolate, VectorsAndQuaternionsEaseEachComponentOnItsOwn) {
    Vec3 v = My::Interpolate(Vec3{5, 10, 12}, Vec3{0, 0, 0}, Vec3{10, 10, 10}, 1.0f, false);
    EXPECT_FLOAT_EQ(v.x, 6);
    EXPECT_FLOAT_EQ(v.y, 10);
    EXPECT_FLOAT_EQ(v.z, 1.01f);
    Vec2 w = My::Interpolate(Vec2{5, 1}, Vec2{0, 2}, Vec2{10, 2}, 1.0f, true);
    EXPECT_FLOAT_EQ(w.x, 7);
    EXPECT_FLOAT_EQ(w.y, 1);
    Quat q = My::Interpolate(Quat{0, 0, 0, 1}, Quat{0, 0, 0, 1}, Quat{1, 1, 0, 1}, 1.0f, false);
    EXPECT_FLOAT_EQ(q.x, 0.1f);
    EXPECT_FLOAT_EQ(q.y, 0.1f);
    EXPECT_FLOAT_EQ(q.z, 0);
    EXPECT_FLOAT_EQ(q.w, 1);  // not renormalised
}

class UtilsLookAtSmooth : public testing_support::EngineTest {};

TEST_F(UtilsLookAtSmooth, TurnsAFractionOfTheWayEachFrame) {
    struct Case {
        float dt, speed, expectedYawDeg;
    };
    // The blend factor is dt times speed, held at 1: 0.5 * 5 = 2.5 still ends at yaw 90, and 0.25
    // * 1 blends a quarter of the way, to about 21.6 degrees.
    for (Case c : {Case{0.5f, 2.0f, 90}, Case{0.5f, 5.0f, 90}, Case{0.25f, 2.0f, 45}, Case{0.25f, 1.0f, 21.598f}, Case{0.1f, 0.0f, 0}}) {
        engine::Transform* object = world().CreateObject("O")->transform();
        engine::Transform* target = world().CreateObject("T")->transform();
        object->SetPosition({1, 0, 1});
        target->SetPosition({6, 0, 1});  // straight to the right: yaw 90
        Time::Reset();
        Time::BeginFrame(c.dt);
        EXPECT_EQ(My::LookAtSmooth(object, target, c.speed), object);
        Vec3 f = object->forward();
        float yaw = std::atan2(f.x, f.z) * engine::kRad2Deg;
        // The blend is linear on the quaternion: a quarter of the way is not 22.5 degrees.
        EXPECT_NEAR(yaw, c.expectedYawDeg, 0.05f) << c.dt << " " << c.speed;
        EXPECT_NEAR(f.y, 0, 1e-5f);
    }
}

TEST_F(UtilsLookAtSmooth, PointFormMatchesTheTransformForm) {
    engine::Transform* a = world().CreateObject("A")->transform();
    engine::Transform* b = world().CreateObject("B")->transform();
    engine::Transform* t = world().CreateObject("T")->transform();
    t->SetPosition({-2, 3, 4});
    a->SetEulerAngles({0, 30, 0});
    b->SetEulerAngles({0, 30, 0});
    Time::BeginFrame(0.2f);
    My::LookAtSmooth(a, t, 1.5f);
    My::LookAtSmooth(b, Vec3{-2, 3, 4}, 1.5f);
    EXPECT_EQ(a->rotation(), b->rotation());
    // The two rotations would also match if neither call had turned anything, so this shows that a
    // did move.
    EXPECT_NE(a->rotation(), Quat::Euler(0, 30, 0));
}

}  // namespace
