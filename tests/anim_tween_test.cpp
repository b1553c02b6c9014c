/*
 * Starts tweens on a transform and an image, runs engine frames of known length and checks the
 * values the tweens have written. The tests cover exact end values, scaled time, several movers on
 * one target, destroyed targets, killing, delays and chaining. A tween does its work during
 * frames, so a test first creates it and then steps time. The last two tests need no frames: one
 * checks the easing curves alone, the other an engine without the animation module.
 */
#include <gtest/gtest.h>

#include "engine/anim/anim_module.h"
#include "engine/anim/tweens.h"
#include "engine/core/log.h"
#include "engine/ui/image.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"

using namespace engine;

namespace {

// The rig starts at (1, 2, 3), three different values, so a tween that writes the wrong axis shows
// up.
class AnimTween : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AnimationModule::Install(eng());
        obj = world().CreateObject("Rig");
        obj->transform()->SetPosition({1, 2, 3});
        image = world().CreateObject("Bar")->AddComponent<ui::Image>();
    }
    Vec3 pos() const { return obj->transform()->position(); }

    GameObject* obj = nullptr;
    ui::Image* image = nullptr;
};

TEST_F(AnimTween, EveryKindEndsExactlyAtItsEndValueAfterItsDuration) {
    // Decimals with no exact float form: adding the difference to the start could miss them by a
    // rounding, so the last step has to write the end value itself.
    const Vec3 to{6.08f, 0.62f, 4.725f};
    const Color clear{1, 1, 1, 0};
    image->color = {1, 1, 1, 0.5f};
    image->fillAmount = 1;
    Tween move = Tweens::MoveTo(obj->transform(), to, 0.5f);
    Tweens::ColorTo(image, clear, 0.5f, Ease::OutBack);
    Tweens::FillAmountTo(image, 2.0f / 3.0f, 0.5f, Ease::Linear);

    // The 30th frame completes the 0.5 s. At frame 29 the linear fill is still about 0.678, just
    // above 2/3.
    Frames(29, 1.0f / 60);
    EXPECT_NE(pos(), to);
    EXPECT_TRUE(move.IsActive());
    EXPECT_GT(image->fillAmount, 2.0f / 3.0f);
    Frames(1, 1.0f / 60);
    EXPECT_EQ(pos(), to);
    EXPECT_EQ(image->color, clear);
    EXPECT_EQ(image->fillAmount, 2.0f / 3.0f);
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(AnimTween, RunsOnScaledTimeAndHoldsAtTimeScaleZero) {
    Tweens::MoveYTo(obj->transform(), 5, 1.0f, Ease::Linear);
    Time::SetTimeScale(0);
    Frames(100, 0.125f);
    EXPECT_EQ(pos(), (Vec3{1, 2, 3}));
    Time::SetTimeScale(0.5f);
    Frames(8, 0.125f);  // 0.5 s of game time
    // Half of the way from y 2 to 5 gives 3.5.
    EXPECT_FLOAT_EQ(pos().y, 3.5f);
    Frames(8, 0.125f);
    EXPECT_EQ(pos(), (Vec3{1, 5, 3}));  // x and z untouched
}

// The tween may write y alone. If it put back a whole position kept from its start, the four steps
// in x would be lost and x would not reach 5.
TEST_F(AnimTween, HeightTweenLeavesTheOtherAxesToOtherMovers) {
    Tweens::MoveYTo(obj->transform(), 0, 0.5f, Ease::Linear);
    for (int i = 0; i < 4; ++i) {
        obj->transform()->Translate({1, 0, 0});  // as a game's Update would
        Frames(1, 0.125f);
    }
    EXPECT_EQ(pos(), (Vec3{5, 0, 3}));
}

TEST_F(AnimTween, LaterTweenOnTheSameTargetIsAppliedLater) {
    Tweens::MoveYTo(obj->transform(), 10, 1.0f, Ease::Linear);
    Tweens::MoveYTo(obj->transform(), 0, 0.5f, Ease::Linear);  // from y 2 as well
    Frames(2, 0.125f);
    // At 0.25 s the long tween wants 2 + 8 * 0.25 = 4 and the short one 2 - 2 * 0.5 = 1; the one
    // created later writes last.
    EXPECT_FLOAT_EQ(pos().y, 1.0f);
    Frames(2, 0.125f);
    EXPECT_EQ(pos().y, 0.0f);
    Frames(1, 0.125f);  // the short one is done; the long one goes on from its own start
    EXPECT_FLOAT_EQ(pos().y, 2 + 8 * 0.625f);
    Frames(3, 0.125f);
    EXPECT_EQ(pos().y, 10.0f);
}

// Covers both ways a target can go: with its whole object, and as a component removed from an
// object that stays. The eight frames outlast both durations, so a late completion would be seen.
TEST_F(AnimTween, TweenOfADestroyedTargetIsDroppedSilently) {
    bool completed = false;
    Tweens::MoveTo(obj->transform(), {0, 0, 0}, 0.5f).OnComplete([&] { completed = true; });
    Tweens::FillAmountTo(image, 0, 0.5f);
    Frames(1, 0.125f);
    ASSERT_EQ(Tweens::ActiveCount(), 2u);  // both running when their targets go
    LogCapture log;
    world().Destroy(obj);
    world().Destroy(image);  // the component alone
    Frames(8, 0.125f);
    EXPECT_FALSE(completed);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AnimTween, HandleKillsWhereItIsOrAtTheEnd) {
    Tween a = Tweens::MoveYTo(obj->transform(), 10, 1.0f, Ease::Linear);
    int done = 0;
    Tween b = Tweens::FillAmountTo(image, 0.25f, 1.0f).OnComplete([&] { ++done; });
    Frames(2, 0.125f);
    // A plain Kill leaves y where 0.25 s brought it, 2 + 8 * 0.25 = 4. Kill(true) jumps to the end
    // value and runs OnComplete, once.
    a.Kill();
    b.Kill(true);
    EXPECT_FALSE(a.IsActive());
    EXPECT_FLOAT_EQ(pos().y, 4.0f);
    EXPECT_EQ(image->fillAmount, 0.25f);
    EXPECT_EQ(done, 1);
    Frames(10, 0.125f);
    EXPECT_FLOAT_EQ(pos().y, 4.0f);
    EXPECT_EQ(done, 1);
    a.Kill();  // a dead handle is harmless

    Tweens::MoveYTo(obj->transform(), 0, 1.0f);
    Tweens::MoveTo(obj->transform(), {0, 0, 0}, 1.0f);
    // The count covers the two tweens just made on this transform; the one killed earlier is not
    // included.
    EXPECT_EQ(Tweens::Kill(obj->transform()), 2);
}

// The callback runs after the end value is written, so it sees y 0. It also starts a tween while
// tweens are being advanced, so their list must allow additions at that point; the new one sets
// out from 0.
TEST_F(AnimTween, DelayCompletionAndChaining) {
    std::vector<float> seen;
    Tweens::MoveYTo(obj->transform(), 0, 0.25f, Ease::Linear).SetDelay(0.25f).OnComplete([&] {
        seen.push_back(pos().y);
        Tweens::MoveYTo(obj->transform(), 1, 0.25f, Ease::Linear);
    });
    Frames(2, 0.125f);
    EXPECT_EQ(pos().y, 2.0f);
    Frames(2, 0.125f);
    EXPECT_EQ(seen, std::vector<float>{0.0f});
    Frames(2, 0.125f);
    EXPECT_EQ(pos().y, 1.0f);
}

TEST(AnimEasing, CurvesStartAtZeroEndAtOneAndBackOvershoots) {
    // Relies on the enum values running without gaps from 0 to OutBounce. A curve added after that
    // needs the bound moved, or it goes untested.
    for (int e = 0; e <= static_cast<int>(Ease::OutBounce); ++e) {
        Ease ease = static_cast<Ease>(e);
        EXPECT_EQ(Evaluate(ease, 0), 0.0f) << EnumName(ease);
        EXPECT_EQ(Evaluate(ease, 1), 1.0f) << EnumName(ease);
        // Progress beyond 1 is clamped, so a frame that oversteps the duration still ends on the
        // value.
        EXPECT_EQ(Evaluate(ease, 1.5f), 1.0f) << EnumName(ease);
    }
    EXPECT_FLOAT_EQ(Evaluate(Ease::InOutQuad, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InOutCubic, 0.5f), 0.5f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);
    EXPECT_GT(Evaluate(Tweens::kDefaultEase, 0.5f), 0.5f);  // an ease-out is ahead of linear
}

// Uses a bare engine because the fixture above installs the module. The refused call still returns
// a handle that can be asked whether it is active.
TEST(AnimTweenWithoutModule, IsRefusedWithAClearError) {
    Engine eng;
    GameObject* g = eng.world().CreateObject("G");
    LogCapture log;
    Tween t = Tweens::MoveTo(g->transform(), {1, 1, 1}, 1.0f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(log.Contains("Tweens::MoveTo: the engine has no animation module", LogLevel::Error));
}

}  // namespace
