#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/input.h"
#include "game/destructible.h"
#include "game/game_settings.h"
#include "game/level_finish.h"
#include "game/presentation.h"
#include "support/game_fixture.h"
#include "support/case_names.h"
#include "framework/registries.h"

using namespace engine;
using Brastel::EGamestate;
using testing_support::GameTest;

namespace {

class GamePlay : public GameTest {
protected:
    // A nonzero level is written to the save before Load, because the level is taken up while the
    // scene loads. Level 0 writes nothing, so whatever the save holds stays in force.
    void Start(const std::string& controls = "", const std::string& list = "", int level = 0) {
        if (level) Prefs::SetString("saveKey", R"({"ConveyorGame":true,"Level":)" + std::to_string(level) + "}");
        Load(GameScene(true, 4, controls, list));
        Frames(1, 0.1f);  // the systems' update lists come back after the first frame
    }
    PlayerControls* Controls() { return System<PlayerControls>(); }
    // Reports the contact straight to the controls, so no physics overlap is needed. Nothing is
    // crushed inside this call: with durability 0 the crush comes in the next frame, so callers
    // step one after each Place.
    Destructible* Place(int kind, float durability) {
        GameObject* g = Spawn(kind);
        auto* d = g->GetComponent<Destructible>();
        d->Durability = durability;
        Controls()->Touched(g->transform());
        return d;
    }
    AnimationState* Sit() { return Controls()->Anim->GetState("Scene"); }
    ui::Image* Image(const char* name) { return Find(name)->GetComponent<ui::Image>(); }
};

TEST_F(GamePlay, CrushComesOnTheFirstFrameAfterDurabilityOverPowerSeconds) {
    Start(R"(,"ButtPower":2)");
    Destructible* d = Place(1, 0.5f);  // 0.25 s of contact
    // Contact wears off frame time times ButtPower: two frames take 0.5 to 0.1, the third takes it
    // to -0.1, and the fourth finds it spent and crushes.
    Frames(2, 0.1f);
    EXPECT_TRUE(Controls()->Target);
    Frames(1, 0.1f);  // 0.3 s: spent, but the crush is the next frame's
    EXPECT_LE(d->Durability, 0);
    EXPECT_TRUE(Controls()->Target);
    Frames(1, 0.1f);
    EXPECT_FALSE(Controls()->Target);
    EXPECT_FLOAT_EQ(Game().progress, 0.05f);
    Place(2, 0);  // no durability: crushed on the first frame of contact
    Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(Game().progress, 0.1f);
}

TEST_F(GamePlay, TwentyGoodItemsWinAndTheFinishAdvancesTheLevel) {
    Start();
    for (int i = 0; i < 20; ++i) {
        // Cycles through kinds 1, 2 and 3 and so leaves out kind 0, which would cost a life.
        Place(1 + i % 3, 0);
        Frames(1, 0.1f);
    }
    // Each good crush adds 0.05. Twenty float additions need not land on exactly 1, so only the
    // lower bound is checked.
    EXPECT_GE(Game().progress, 1.0f);
    EXPECT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    EXPECT_FALSE(Game().Fail);
    // The stored level counts from 0 and has already moved on to 1, while the text and the report
    // below still speak of the level just won: shown as 1, reported as 0.
    EXPECT_EQ(Player().Level, 1);
    EXPECT_EQ(Find("LevelCompleteText")->GetComponent<ui::Text>()->text, "LEVEL 1\nCOMPLETE");
    EXPECT_EQ(Find("LevelFailedText"), nullptr);
    // The time differs from run to run, so the expected text borrows its tail from the actual
    // report. The 7 skips the characters of "time": with its quotes and colon, which leaves
    // everything before the value compared.
    EXPECT_EQ(analytics.back(), R"({"event":"progression","status":"complete","progression":"0","time":)" +
                                    analytics.back().substr(analytics.back().find("\"time\":") + 7));
    EXPECT_FLOAT_EQ(Image("ProgressBar")->fillAmount, Game().progress);
}

// The win screen lights one star per life left, left to right.
TEST_F(GamePlay, WinShowsAStarPerLifeLeft) {
    struct Case {
        int livesLost;
        std::vector<bool> lit;
    };
    // The cases stop at two lives lost, because a third loss would end the level as failed and no
    // win screen would come.
    for (const Case& c : {Case{0, {true, true, true}}, Case{1, {true, true, false}}, Case{2, {true, false, false}}}) {
        SCOPED_TRACE(c.livesLost);
        Start();
        for (int i = 0; i < c.livesLost; ++i) {
            Place(0, 0);
            Frames(1, 0.1f);
        }
        for (int i = 0; i < 20; ++i) {
            Place(1 + i % 3, 0);
            Frames(1, 0.1f);
        }
        ASSERT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
        ASSERT_FALSE(Game().Fail);
        std::vector<bool> lit;
        // A lit star is drawn in plain white; an unlit one has some other colour.
        for (const char* star : {"StarL", "StarM", "StarR"}) lit.push_back(Image(star)->color == Color::White());
        EXPECT_EQ(lit, c.lit);
    }
}

TEST_F(GamePlay, ThreeHarmfulItemsCostTheLivesAndLoseTheLevel) {
    Start();
    struct Step {
        int lives;
        float blood;
        const char* needle;
    };
    // The flash is half opaque after the first loss and fully opaque after the second and third.
    // The last step has no needle to look for, hence the null.
    for (Step s : {Step{2, 0.5f, "Igolki_R_1"}, Step{1, 1.0f, "Igolki_L_2"}, Step{0, 1.0f, nullptr}}) {
        Place(0, 0);
        // The frame is long enough to crush the item but too short for the flash to fade by more
        // than the 0.01 tolerance below.
        Frames(1, 0.0001f);
        EXPECT_EQ(Game().Lives, s.lives);
        if (s.needle) {
            EXPECT_EQ(Find(s.needle)->transform()->localScale(), (Vec3{1, 1, 1}));
        }
        EXPECT_NEAR(Image("BloodScreen")->color.a, s.blood, 0.01f);
        Frames(2, 0.1f);  // the next loss comes while this flash still fades
    }
    Frames(30, 0.1f);  // the last flash has no fade of its own
    EXPECT_FLOAT_EQ(Image("BloodScreen")->color.a, 1);
    EXPECT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    EXPECT_TRUE(Game().Fail);
    // A lost level is not advanced, so the same level is played again.
    EXPECT_EQ(Player().Level, 0);
    EXPECT_EQ(Find("LevelCompleteText"), nullptr);
    EXPECT_NE(analytics.back().find(R"("status":"fail","progression":"0")"), std::string::npos);
}

// Every way of losing shows what lost it for a beat (the blood screen, her
// frozen) before the finish screen; nothing more is played meanwhile.
TEST_F(GamePlay, ALossHoldsABeatBeforeTheFinishScreen) {
    struct Case {
        const char* how;
        int bombsFirst;
        bool spikes;
    };
    for (const Case& c : {Case{"spikes", 0, true}, Case{"spikes with lives lost", 1, true}, Case{"the last life", 2, false}}) {
        SCOPED_TRACE(c.how);
        Brastel::ResetRegistries();
        Start();
        for (int i = 0; i < c.bombsFirst; ++i) {
            Place(0, 0);
            Frames(1, 0.1f);
        }
        Frames(12, 0.1f);  // the flashes have faded
        if (c.spikes) {
            GameObject* spikes = world().CreateObject("Spikes");
            spikes->SetTag("UnDestructible");
            Controls()->Touched(spikes->transform());
        } else {
            Place(0, 0);
            Frames(1, 0.01f);
        }
        const int lives = Game().Lives;
        EXPECT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), EGamestate::Game);
        EXPECT_TRUE(Game().Fail);
        EXPECT_FLOAT_EQ(Image("BloodScreen")->color.a, 1);
        EXPECT_EQ(Sit()->speed, 0);
        Place(0, 0);  // a bomb, a tap in the beat: nothing
        Input::PointerDown({500, 500});
        Frames(4, 0.1f);
        EXPECT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), EGamestate::Game);
        EXPECT_EQ(Game().Lives, lives);
        EXPECT_FALSE(Game().Sitting);
        Input::PointerUp({500, 500});
        Frames(2, 0.1f);
        EXPECT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
        EXPECT_TRUE(Game().Fail);
        EXPECT_EQ(Find("LevelCompleteText"), nullptr);
    }
}

// The first object under her keeps the wear until it is crushed or leaves;
// one that comes meanwhile waits, and takes over when it leaves.
TEST_F(GamePlay, ACopyWaitsWhileTheTargetWearsAndLeavingKeepsTheWear) {
    Start();
    GameObject* a = Spawn(1);
    GameObject* b = Spawn(2);
    auto* c = Controls();
    c->Touched(a->transform());
    c->Touched(b->transform());
    EXPECT_EQ(c->Target.get(), a);
    Frames(2, 0.1f);
    EXPECT_NEAR(a->GetComponent<Destructible>()->Durability, 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(b->GetComponent<Destructible>()->Durability, 1);
    c->UnTouched(a->transform());
    EXPECT_EQ(c->Target.get(), b);
    Frames(2, 0.1f);
    float worn = b->GetComponent<Destructible>()->Durability;
    EXPECT_NEAR(worn, 0.8f, 1e-4f);
    EXPECT_NEAR(a->GetComponent<Destructible>()->Durability, 0.8f, 1e-4f);
    c->UnTouched(b->transform());
    EXPECT_FALSE(c->Target);
    Frames(3, 0.1f);
    EXPECT_FLOAT_EQ(b->GetComponent<Destructible>()->Durability, worn);
    c->Touched(b->transform());
    Frames(1, 0.1f);
    EXPECT_NEAR(b->GetComponent<Destructible>()->Durability, 0.7f, 1e-4f);
    Destroy(b);  // a destroyed target counts as absent
    Frames(1, 0.1f);
    EXPECT_FALSE(c->Target);
}

// Several small copies under her at once: each crush hands the target to the
// last one entered of those still inside, without a new contact; so does a
// target destroyed under her.
TEST_F(GamePlay, AfterACrushTheNextCopyStillUnderHerIsTheTarget) {
    Start();
    auto* c = Controls();
    GameObject* a = Spawn(2);
    GameObject* b = Spawn(2);
    GameObject* d = Spawn(2);
    GameObject* left = Spawn(2);
    for (GameObject* g : {a, b, d, left}) {
        g->GetComponent<Destructible>()->Durability = 0;
        c->Touched(g->transform());
    }
    EXPECT_EQ(c->Target.get(), a);
    c->UnTouched(left->transform());  // gone from under her before the crushes
    Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(Game().progress, 0.05f);
    EXPECT_EQ(c->Target.get(), d);  // entered after b
    Destroy(d);  // its plate replaced under her
    Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(Game().progress, 0.1f);  // b took over and was crushed
    Frames(1, 0.1f);
    EXPECT_FALSE(c->Target);
    EXPECT_FLOAT_EQ(Game().progress, 0.1f);
}

// Play's first update comes a frame after the state starts: a finger that
// went down before it is a press, and so is a tap already over by then (it
// sits her down and stands her up an update later, as a later tap would).
TEST_F(GamePlay, AFingerDownBeforeTheFirstUpdateIsAPressEvenWhenLiftedByThen) {
    Load(GameScene());
    Input::PointerDown({500, 500});
    Frames(1, 0.1f);  // not seen: the update lists are still empty
    Frames(1, 0.1f);
    EXPECT_TRUE(Controls()->Touch);
    EXPECT_TRUE(Game().Sitting);
    EXPECT_FLOAT_EQ(Sit()->speed, 1.5f);
    EXPECT_GT(Sit()->time, 0);
    Input::PointerUp({500, 500});
    Frames(1, 0.1f);
    EXPECT_FALSE(Game().Sitting);
    EXPECT_FLOAT_EQ(Sit()->speed, -2);

    Brastel::ResetRegistries();
    Load(GameScene());
    Input::PointerDown({500, 500});
    Frames(1, 0.1f);
    Input::PointerUp({500, 500});
    Frames(1, 0.1f);
    EXPECT_TRUE(Controls()->Touch);
    EXPECT_TRUE(Game().Sitting);
    EXPECT_FLOAT_EQ(Sit()->speed, 1.5f);
    Frames(1, 0.1f);
    EXPECT_FALSE(Controls()->Touch);
    EXPECT_FALSE(Game().Sitting);
    EXPECT_FLOAT_EQ(Sit()->speed, -2);

    // A release with no press in this scene (the finger went down before it
    // loaded) stands her up from nothing: it is left alone.
    Brastel::ResetRegistries();
    Input::PointerDown({500, 500});
    Frames(1, 0.1f);
    Load(GameScene());
    Frames(1, 0.1f);
    Input::PointerUp({500, 500});
    Frames(3, 0.1f);
    EXPECT_FALSE(Game().Sitting);
    EXPECT_FLOAT_EQ(Sit()->time, 0);
}

TEST_F(GamePlay, HoldModeSitsWhileHeldAndStandsFromThePoseReached) {
    Start();
    Input::PointerDown({500, 500});
    Frames(1, 0.1f);
    EXPECT_TRUE(Game().Sitting);
    EXPECT_FLOAT_EQ(Sit()->speed, 1.5f);
    // A frame of 0.1 s at speed 1.5 moves the clip by 0.15 s, so two more frames bring it past 0.2
    // whether or not the press frame already advanced it.
    Frames(2, 0.1f);
    float reached = Sit()->time;
    EXPECT_GT(reached, 0.2f);
    Input::PointerUp({500, 500});
    Frames(1, 0.1f);
    EXPECT_FALSE(Game().Sitting);
    EXPECT_FLOAT_EQ(Sit()->speed, -2);
    // Standing up runs back from the pose reached; a jump to the clip's end would make this time
    // larger.
    EXPECT_LT(Sit()->time, reached);
    // Released at exactly 0: the backward play starts from the seated pose.
    Sit()->time = 0;
    Controls()->ButtUp();
    EXPECT_FLOAT_EQ(Sit()->time, Sit()->length());
}

TEST_F(GamePlay, SwipeModeScrubsTheClipByPixels) {
    Start(R"(,"Swipe":true)");
    Input::PointerDown({500, 1500});
    Frames(1, 0.01f);
    Input::PointerMove({500, 1000});  // 500 px down: 1 s at 0.002 s/px, clamped to the 1 s clip
    Frames(1, 0.01f);
    EXPECT_FLOAT_EQ(Sit()->time, 1.0f);
    // Moving 250 px back up takes off 0.5 s at 0.002 s/px.
    Input::PointerMove({500, 1250});
    Frames(1, 0.01f);
    EXPECT_FLOAT_EQ(Sit()->time, 0.5f);
    Input::PointerUp({500, 1250});
    Frames(1, 0.01f);
    // Unlike in hold mode, lifting the finger leaves her sitting in the pose she was scrubbed to.
    EXPECT_TRUE(Game().Sitting);
    EXPECT_FLOAT_EQ(Sit()->time, 0.5f);
}

struct LevelCase {
    int level;
    float settingsSpeed;
    int toWin;
    float stepDistance;
    float wearPace;
    bool conveyor = true;
};
class GameLevels : public GameTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(GameLevels, SpeedAndTargetFollowTheLevel) {
    const LevelCase& c = GetParam();
    Prefs::SetString("saveKey", R"({"Level":)" + std::to_string(c.level) + "}");
    Load(GameScene(c.conveyor));
    EXPECT_EQ(Game().ObjectsToWin, c.toWin);
    EXPECT_FLOAT_EQ(Game().PlatesMaxSpeed, c.stepDistance);
    EXPECT_FLOAT_EQ(Game().PlatesSpeed, c.stepDistance);  // the plates' value replaces the setting's
    EXPECT_FLOAT_EQ(Game().WearPace, c.wearPace);
    System<GameSettings>()->OnInit();
    EXPECT_FLOAT_EQ(Game().PlatesSpeed, c.settingsSpeed);
    EXPECT_NE(analytics[2].find(R"("status":"start","progression":")" + std::to_string(c.level) + "\""),
              std::string::npos);
}
INSTANTIATE_TEST_SUITE_P(Cases, GameLevels,
                         // The conveyor stops speeding up at 0.016 per step (reached at level 12),
                         // and wear keeps pace with it; the cylinders keep turning faster with the
                         // level, and wear at their own pace.
                         ::testing::Values(LevelCase{0, 0.01f, 3, 0.01f, 1}, LevelCase{8, 0.014f, 25, 0.014f, 1.4f},
                                           LevelCase{12, 0.016f, 25, 0.016f, 1.6f},
                                           LevelCase{13, 0.0165f, 25, 0.016f, 1.6f},
                                           LevelCase{20, 0.02f, 25, 0.016f, 1.6f},
                                           LevelCase{100, 0.025f, 25, 0.016f, 1.6f},
                                           LevelCase{20, 0.02f, 25, 0.02f, 1, false},
                                           LevelCase{40, 0.025f, 25, 0.03f, 1, false},
                                           LevelCase{Brastel::PlayerData::MaxLevel, 0.025f, 25, 0.016f, 1.6f}),
                         testing_support::NameBy([](const LevelCase& c) {
                             return (c.conveyor ? "ConveyorLevel" : "CylindersLevel") + std::to_string(c.level);
                         }));

// A stored level the game can't play starts a normal first level, not a stuck
// start; the text is kept aside.
class GameStoredLevels : public GameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GameStoredLevels, UnplayableLevelStartsLevelZeroAndKeepsTheText) {
    Prefs::SetString("saveKey", GetParam());
    Load(GameScene());
    Frames(2);
    EXPECT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), EGamestate::Game);
    EXPECT_EQ(Player().Level, 0);
    EXPECT_EQ(Game().ObjectsToWin, 3);
    EXPECT_EQ(Prefs::GetString("saveKey.bad"), GetParam());
    EXPECT_TRUE(log.Contains("\"saveKey\" is unreadable", engine::LogLevel::Warning));
}
INSTANTIATE_TEST_SUITE_P(Cases, GameStoredLevels,
                         ::testing::Values(R"({"Level":18446744073709551615})", R"({"Level":-1})", R"({"Level":-5})",
                                           R"({"Level":2147483646})", R"({"Level":2147483647})",
                                           R"({"Level":1000000000})"),
                         testing_support::PrintedName());

// Winning the last level keeps it: the saved record stays playable.
TEST_F(GamePlay, WinningAtTheLastLevelStaysThere) {
    Start("", "", Brastel::PlayerData::MaxLevel);
    for (int i = 0; i < 20; ++i) {
        Place(1, 0);
        Frames(1, 0.1f);
    }
    System<LevelFinish>()->RestartGame();
    // The level is neither raised past the maximum nor reset to 0, and the reload that follows
    // must accept the record without a warning.
    EXPECT_EQ(Prefs::GetString("saveKey"),
              R"({"ConveyorGame":true,"Level":)" + std::to_string(Brastel::PlayerData::MaxLevel) + "}");
    Frames(2, 0.1f);
    EXPECT_FALSE(log.Contains("unreadable"));
}

TEST_F(GamePlay, PlatesMoveOneStepAndAreReplacedJustPastFive) {
    Start();
    auto* plates = System<Plates>();
    ASSERT_EQ(plates->PlatesObjects.size(), 2u);  // the scene's plate and the one built at start
    GameObject* front = plates->PlatesObjects.front().get();
    // The raw pointer dangles once the plate is destroyed, while the Ref turns false, so the check
    // after the replacement goes through the Ref.
    Ref<GameObject> frontRef(front);
    // One step at level 0 is 0.01, so the first frame brings the plate to 5 and the second to
    // 5.01, where it is replaced.
    front->transform()->SetPosition({0, 0, 4.99f});
    Frames(1, 0.02f);
    EXPECT_NEAR(front->transform()->position().z, 5.0f, 1e-5f);
    EXPECT_EQ(plates->PlatesObjects.front().get(), front);  // exactly 5 stays
    Frames(1, 0.02f);
    EXPECT_FALSE(frontRef);
    ASSERT_EQ(plates->PlatesObjects.size(), 2u);
    float z0 = plates->PlatesObjects[0]->transform()->position().z;
    // A new plate joins the end of the row, one unit behind the plate before it.
    EXPECT_NEAR(plates->PlatesObjects[1]->transform()->position().z, z0 - 1, 1e-5f);
    // Every plate carries one, three, five or seven objects of the kinds in play.
    for (int i = 0; i < 200; ++i) plates->BuildPlate();
    for (auto& p : plates->PlatesObjects) {
        // One child of each plate is not a carried object, hence the minus one.
        int n = p->transform()->childCount() - 1;
        EXPECT_TRUE(n == 1 || n == 3 || n == 5 || n == 7) << n;
        for (Transform* c : p->transform()->children())
            if (auto* d = c->gameObject()->GetComponent<Destructible>()) {
                EXPECT_LT(d->Type, 4);
            }
    }
}

TEST_F(GamePlay, ChecklistDrawsThreeGoodKindsAndCountsThemDown) {
    Start(R"(,"ButtPower":1)", R"(,"ProgressBar":false,"ButtResize":true)");
    auto* list = System<ConveyorListSettings>();
    EXPECT_EQ(Find("LevelNumberText")->GetComponent<ui::Text>()->text, "Level 1");
    ASSERT_EQ(list->ObjectsToDestroy.size(), 4u);
    EXPECT_EQ(list->ObjectsToDestroy[0], 0);
    int total = 0;
    // Index 0 is the harmful kind and is never asked for. The three good kinds want 1 to 3 each,
    // so the total lies between 3 and 9.
    for (int k = 1; k < 4; ++k) {
        EXPECT_GE(list->ObjectsToDestroy[k], 1);
        EXPECT_LE(list->ObjectsToDestroy[k], 3);
        total += list->ObjectsToDestroy[k];
    }
    EXPECT_EQ(list->TotalItems, total);
    list->Destroyed(0);  // harmful: not on the list
    EXPECT_EQ(list->ObjectsToDestroy[0], 0);
    Vec3 thigh = Find("Girl_L_UpLeg")->transform()->localScale();
    for (int k = 1; k < 4; ++k)
        while (list->ObjectsToDestroy[k] > 0) list->Destroyed(k);
    // The growth adds up to 0.66 whatever total was drawn, so each item's share has to depend on
    // that total. No frame is stepped: the last Destroyed call ends the level itself.
    EXPECT_NEAR(Find("Girl_L_UpLeg")->transform()->localScale().x - thigh.x, 0.66f, 1e-4f);
    EXPECT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    EXPECT_FALSE(Game().Fail);
    for (auto& check : list->ItemsGalochka) EXPECT_TRUE(check->gameObject()->activeSelf());
}

TEST_F(GamePlay, RestartAfterAWinStartsTheNextLevel) {
    Start();
    for (int i = 0; i < 20; ++i) {
        Place(1, 0);
        Frames(1, 0.1f);
    }
    System<LevelFinish>()->RestartGame();
    EXPECT_EQ(Prefs::GetString("saveKey"), R"({"ConveyorGame":true,"Level":1})");
    Frames(2, 0.1f);
    // The label counts from 1, so stored level 1 reads "Level 2".
    EXPECT_EQ(Find("LevelNumberText")->GetComponent<ui::Text>()->text, "Level 2");
    EXPECT_EQ(Game().Lives, 3);
    EXPECT_NE(analytics.back().find(R"("status":"start","progression":"1")"), std::string::npos);
}

TEST_F(GamePlay, CameraRigStaysPutWithoutShakeDistance) {
    Start();
    Vec3 rest = Find("CameraShaker")->transform()->position();
    Place(1, 0);
    Frames(30, 0.05f);
    // Compared exactly, 1.5 s after the item is placed, so even a small leftover offset would
    // fail.
    EXPECT_EQ(Find("CameraShaker")->transform()->position(), rest);
}

TEST_F(GamePlay, SameSeedSameConveyor) {
    auto run = [this]() {
        Random::Seed(42);
        Brastel::ResetRegistries();
        Load(GameScene());
        Frames(400, 0.02f);
        std::string trace;
        for (auto& p : System<Plates>()->PlatesObjects)
            for (Transform* c : p->transform()->children())
                trace += c->name() + "@" + std::to_string(c->position().z) + "/" + std::to_string(c->eulerAngles().y) + ";";
        return trace;
    };
    std::string a = run();
    std::string b = run();
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.empty());
}

}  // namespace

TEST_F(GamePlay, ATapOnAHudButtonIsTheButtonsAndNoSit) {
    std::string scene = GameScene();
    // The canvas goes in just before the first plate's object. If that text were not in the scene,
    // find would give npos and insert would throw, so a changed scene cannot pass unnoticed.
    scene.insert(scene.find(R"({"name":"Plate0")"),
                 R"({"name":"Hud","components":[{"class":"Canvas"}],"children":[
                      {"name":"Toggle","components":[{"class":"RectTransform","anchorMin":[0,0],"anchorMax":[0.5,1]},
                                                     {"class":"Image"},{"class":"Button"}]}]},)");
    Load(scene);
    Frames(1, 0.1f);
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    struct Case {
        const char* what;
        Vec2 at;
        bool sits;
    };
    // The button's anchors span the left half of the screen, so a quarter of the width hits it and
    // three quarters misses it.
    for (const Case& c : {Case{"on the button", {w * 0.25f, h * 0.5f}, false}, Case{"beside it", {w * 0.75f, h * 0.5f}, true}}) {
        SCOPED_TRACE(c.what);
        Input::PointerDown(c.at);
        Frames(2, 0.1f);
        EXPECT_EQ(Game().Sitting, c.sits);
        // Released within the same case, so the next one starts with her standing and no finger
        // down.
        Input::PointerUp(c.at);
        Frames(2, 0.1f);
        EXPECT_FALSE(Game().Sitting);
    }
}
