// The shipped scene with the conveyor stopped and its objects cleared, the
// character seated the whole time, and one object placed at a distance along
// the belt from her hips: only what is under her seat is crushed or ends the
// level, nothing on the plate in front of her; and a one-frame tap, from the
// first frame on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "engine/anim/animation.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/tasks.h"
#include "engine/core/time.h"
#include "framework/bootstrap.h"
#include "framework/pooling/pooling_system.h"
#include "framework/records.h"
#include "framework/registries.h"
#include "framework/ui/ui_manager.h"
#include "game/player_controls.h"
#include "game/scene_contract.h"
#include "engine/core/reflection.h"
#include "support/shipped_scene_test.h"

namespace {

using engine::GameObject;
using engine::Vec3;


// One object placed at one distance, with what should come of it. A negative distance puts it
// behind the hips.
struct SeatCase {
    const char* name;
    const char* tmpl;
    float ahead;  // metres before the hips along the belt (the next plate is 1 ahead)
    enum Outcome { Nothing, Crushed, LifeLost, LevelLost } outcome;
    // GoogleTest finds this by argument lookup and prints the case's name instead of its raw
    // bytes.
    friend void PrintTo(const SeatCase& c, std::ostream* os) { *os << c.name; }
};

class GameSeat : public testing_support::ShippedSceneTest<::testing::TestWithParam<SeatCase>> {
protected:
    void SetUp() override { eng_ = testing_support::StartShippedScene("scenes/game.json"); }
};

TEST_P(GameSeat, OnlyWhatIsUnderHerSeatCounts) {
    const SeatCase& c = GetParam();
    Frames(2);
    // The finger is not lifted again in this test, which is what keeps her seated.
    engine::Input::PointerDown({540, 600});
    Frames(60);  // fully seated, and she stays so
    ASSERT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), Brastel::EGamestate::Game);
    // With the belt still, the object stays at its chosen distance; a moving belt would carry it
    // along and blur the cases.
    Game().PlatesMaxSpeed = 0;
    for (GameObject* g : eng_->world().objects())
        if (g->IsAlive() && (g->CompareTag(scene_names::kCrushableTag) || g->CompareTag(scene_names::kSpikedTag)))
            engine::Destroy(g);
    // Lets the removals take effect before the baseline is read. The belt ran while she sat down,
    // so progress may already be above 0 and later checks compare against this value.
    Frames(2);
    float progress = Game().progress;
    ASSERT_EQ(Game().Lives, 3);

    Vec3 hips = eng_->world().Find(scene_names::kHips)->transform()->position();
    auto* tmpl = engine::Assets::Load<engine::Prefab>(c.tmpl);
    // Ahead is subtracted because the belt runs towards greater z: 0.5 lands half a metre short of
    // the hips, -0.1 just past them.
    GameObject* placed =
        eng_->world().Instantiate(*tmpl->root(), Vec3{hips.x, 0.08f, hips.z - c.ahead}, engine::Quat::Identity());
    engine::Ref<GameObject> ref(placed);
    auto* controls = Brastel::Bootstrap::GetSystem<PlayerControls>();
    bool targeted = false;
    // Allows up to 2.5 s of contact and stops early once the level ends.
    for (int i = 0; i < 150 && Brastel::Bootstrap::GetCurrentGamestate() == Brastel::EGamestate::Game; ++i) {
        Frames(1);
        // Gathered frame by frame, because a crush clears the target again. The Ref is tested
        // first, since the address in placed means nothing once the object is destroyed.
        targeted |= ref && controls->Target.get() == placed;
    }
    bool stillPlaying = Brastel::Bootstrap::GetCurrentGamestate() == Brastel::EGamestate::Game;
    switch (c.outcome) {
        case SeatCase::Nothing:
            EXPECT_FALSE(targeted);
            EXPECT_TRUE(stillPlaying);
            EXPECT_EQ(Game().Lives, 3);
            EXPECT_FLOAT_EQ(Game().progress, progress);
            break;
        case SeatCase::Crushed:
            EXPECT_TRUE(targeted);
            EXPECT_FLOAT_EQ(Game().progress, progress + 0.05f);
            break;
        case SeatCase::LifeLost:
            EXPECT_TRUE(targeted);
            EXPECT_EQ(Game().Lives, 2);
            break;
        // Spikes end the level on contact, so whether they were ever a target is left open here.
        case SeatCase::LevelLost:
            EXPECT_FALSE(stillPlaying);
            EXPECT_TRUE(Game().Fail);
            break;
    }
}

// The case names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameSeat,
    ::testing::Values(SeatCase{"SpikesOnTheNextPlate", "templates/spikes.json", 1.0f, SeatCase::Nothing},
                      SeatCase{"SpikesNearingTheNextPlate", "templates/spikes.json", 0.5f, SeatCase::Nothing},
                      SeatCase{"BombOnTheNextPlate", "templates/items/0_bomb.json", 1.0f, SeatCase::Nothing},
                      SeatCase{"BombNearingHer", "templates/items/0_bomb.json", 0.5f, SeatCase::Nothing},
                      SeatCase{"MelonInFront", "templates/items/1_watermelon.json", 0.7f, SeatCase::Nothing},
                      SeatCase{"SpikesUnderHer", "templates/spikes.json", 0, SeatCase::LevelLost},
                      SeatCase{"BombUnderHer", "templates/items/0_bomb.json", 0, SeatCase::LifeLost},
                      SeatCase{"TomatoUnderHer", "templates/items/2_tomato.json", 0, SeatCase::Crushed},
                      SeatCase{"MelonJustBehindHerHips", "templates/items/1_watermelon.json", -0.1f, SeatCase::Crushed}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// A one-frame tap on the shipped scene sits her down and stands her up,
// whether it comes in the very first frame (before play's first update) or
// later.
TEST(GameTap, AOneFrameTapSitsAndStandsFromTheFirstFrameOn) {
    for (int at : {0, 1, 5}) {
        SCOPED_TRACE(at);
        auto eng = testing_support::StartShippedScene("scenes/game.json");
        auto frame = [&] { eng->Frame(1.0f / 60.0f); };
        for (int i = 0; i < at; ++i) frame();
        auto* controls = Brastel::Bootstrap::GetSystem<PlayerControls>();
        engine::AnimationState* sit = controls->Anim->GetState(PlayerControls::kSitClip);
        ASSERT_NE(sit, nullptr);
        float deepest = 0;
        for (int i = 0; i < 60; ++i) {
            if (i == 0) engine::Input::PointerDown({540, 600});
            if (i == 1) engine::Input::PointerUp({540, 600});
            frame();
            deepest = std::max(deepest, sit->time);
        }
        EXPECT_GT(deepest, 0) << "she never sat";
        EXPECT_FALSE(controls->Touch);
        EXPECT_FLOAT_EQ(sit->time, 0) << "she did not stand up again";
        eng.reset();
        Brastel::ResetRegistries();
    }
}

}  // namespace
