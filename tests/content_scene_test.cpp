// The shipped scenes against what the gameplay looks up in them (names, tags,
// clips, screens), the geometry of the sit-down, and short plays through the
// real scenes with the pointer, both variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/tasks.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/bootstrap.h"
#include "framework/pooling/pooling_system.h"
#include "framework/registries.h"
#include "framework/ui/ui_manager.h"
#include "framework/ui/ui_screen.h"
#include "game/cilinders.h"
#include "game/level_finish.h"
#include "game/plates.h"
#include "game/scene_contract.h"
#include "game/trigger_listener_component.h"
#include "engine/core/reflection.h"
#include "support/shipped_scene.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// Frames a held finger is given to end a level: on the cylinder stack the
// green stripes come round slowly (a turn takes minutes at the first level).
constexpr int kHoldingFrames = 20000;

// One shipped scene to run the parameterised tests on. The flag does not choose the scene: it
// tells the tests which expectations to apply, so it has to agree with the path.
struct SceneCase {
    const char* path;
    bool conveyor;
};


// Loads the scene afresh for each test, so a test may freeze animations, pause or end the level
// without touching the next one. Time moves only when a test calls Frames. ContentPlay reuses the
// same set-up for the long plays.
class ContentScene : public ::testing::TestWithParam<SceneCase> {
protected:
    void SetUp() override {
        eng_ = testing_support::StartShippedScene(GetParam().path);
    }
    // The registries are reached through static calls and so outlive the engine. Without the reset
    // the next test would start with whatever entries this one left behind.
    void TearDown() override {
        eng_.reset();
        Brastel::ResetRegistries();
    }

    // The step is fixed, so a play does not depend on how fast the machine is. At 60 frames to the
    // second, kHoldingFrames is about 333 seconds of game time.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) eng_->Frame(1.0f / 60.0f);
    }
    engine::World& world() { return eng_->world(); }

    // The object of that name, inactive ones included (screens not shown yet).
    GameObject* Named(const std::string& name) {
        // Destroyed objects can still be in the list, hence the IsAlive test. The first living
        // match wins, and null comes back when there is none, so a test that may lack the object
        // has to check before using it.
        for (GameObject* g : world().objects())
            if (g->IsAlive() && g->name() == name) return g;
        return nullptr;
    }
    // Joins the messages at warning level and above, one to a line. Tests compare the result with
    // an empty string rather than counting, so a failure prints the messages themselves. The log
    // is not cleared between calls: a later call reports the earlier problems again.
    std::string Problems() const {
        std::string out;
        for (auto& l : log_.lines())
            if (l.level >= engine::LogLevel::Warning) out += l.text + "\n";
        return out;
    }
    Brastel::EGamestate State() { return Brastel::Bootstrap::GetCurrentGamestate(); }

    // One call with true keeps the finger down over the frames that follow, until a call with
    // false lifts it at the same point.
    void Hold(bool down) {
        engine::Vec2 thumb{540, 600};
        if (down)
            engine::Input::PointerDown(thumb);
        else
            engine::Input::PointerUp(thumb);
    }

    // Lowest world height of the hips trigger with the sit clip at `time`.
    float TriggerBottom(float time) {
        auto* anim = Named("RedGirl")->GetComponent<engine::Animation>();
        engine::AnimationState& s = (*anim)["Scene"];
        anim->Play("Scene");
        // With speed zero the clip stays at the time set below, and Sample poses the bones at
        // once, with no frame run. The state is left frozen like this, so a test should run the
        // frames it needs before measuring.
        s.speed = 0;
        s.time = time;
        anim->Sample();
        GameObject* hips = Named("Girl_Hips");
        auto* box = hips->GetComponent<engine::BoxCollider>();
        // Read after Sample, since the hips move with the pose; taken earlier, the matrix would
        // still describe the previous one.
        engine::Mat4 m = hips->transform()->LocalToWorld();
        float low = 1e9f;
        // The three low bits of i choose the side on x, y and z: i = 5 is binary 101, so +x, -y,
        // +z. All eight corners are tried because the hips can be tilted, and then the lowest
        // world point may be a corner from the box's local top.
        for (int i = 0; i < 8; ++i) {
            Vec3 corner{box->center.x + box->size.x * ((i & 1) ? 0.5f : -0.5f),
                        box->center.y + box->size.y * ((i & 2) ? 0.5f : -0.5f),
                        box->center.z + box->size.z * ((i & 4) ? 0.5f : -0.5f)};
            low = std::min(low, m.MultiplyPoint(corner).y);
        }
        return low;
    }

    std::unique_ptr<engine::Engine> eng_;
    // As a member it exists before SetUp runs, so messages logged while the scene loads count as
    // problems too.
    engine::LogCapture log_;
};

TEST_P(ContentScene, StartsInTheGameStateWithoutComplaint) {
    Frames(5);
    EXPECT_EQ(State(), Brastel::EGamestate::Game);
    EXPECT_EQ(Problems(), "");
}

TEST_P(ContentScene, HoldsEveryObjectTheGameplayLooksUp) {
    Frames(1);
    namespace n = scene_names;
    for (const char* name : {n::kCharacter, n::kCameraShaker, n::kHips, n::kLeftUpLeg, n::kRightUpLeg, "Girl_L_but_1",
                             "Girl_R_but_1", n::kBody, n::kNeedlesRight1, n::kNeedlesLeft1, n::kNeedlesRight2,
                             n::kNeedlesLeft2, n::kLivesCounter, n::kProgressBar, n::kBloodScreen, n::kLevelNumberText,
                             n::kFloor, n::kLevelCompleteText, n::kLevelFailedText, n::kChecklist}) {
        GameObject* g = Named(name);
        ASSERT_NE(g, nullptr) << name;
        // Inactive objects are counted as well: a hidden second object of the same name would
        // become a rival as soon as it was shown.
        int count = 0;
        for (GameObject* o : world().objects()) count += o->IsAlive() && o->name() == name;
        EXPECT_EQ(count, 1) << name << " must be unique: the gameplay finds it by name";
    }
    // Lookups by name see active objects only: these must be there while playing.
    for (const char* name : {n::kCharacter, n::kCameraShaker, n::kHips, n::kNeedlesRight1, n::kNeedlesLeft2, n::kBody,
                             n::kProgressBar, n::kLivesCounter, n::kBloodScreen, n::kFloor, n::kLevelNumberText})
        EXPECT_NE(engine::Find(name), nullptr) << name << " is not active during play";

    // The hit on a treat needs both parts on this one object: a collider marked as trigger, and
    // the listener beside it. The floor below needs the same pair, though its collider may be of
    // any kind.
    GameObject* hips = Named("Girl_Hips");
    auto* trigger = hips->GetComponent<engine::BoxCollider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger);
    EXPECT_NE(hips->GetComponent<TriggerListenerComponent>(), nullptr);
    GameObject* floor = Named("Floor");
    EXPECT_NE(floor->GetComponent<engine::Collider>(), nullptr);
    EXPECT_NE(floor->GetComponent<TriggerListenerComponent>(), nullptr);

    auto* anim = Named("RedGirl")->GetComponent<engine::Animation>();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->GetState("Scene"), nullptr);
    ASSERT_NE(anim->GetState("Twerk"), nullptr);
    // Accepts 0.4 to 0.8 seconds. SittingDownReachesWhatStandingClears relies on the clip being
    // far shorter than the time it asks for.
    EXPECT_NEAR(anim->GetState("Scene")->length(), 0.6f, 0.2f);

    auto* body = Named("Ravioli_girl_body")->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->drawnMesh(), nullptr);
    // An unresolved bone is an empty reference in the list, not a shorter list, so the entries are
    // checked one by one.
    for (auto& b : body->bones) EXPECT_TRUE(b) << "a body bone did not resolve";
    ASSERT_NE(body->drawnMaterial(), nullptr);
    EXPECT_TRUE(body->drawnMaterial()->HasTexture("_MainTex"));

    for (const char* n : {"Igolki_R_1", "Igolki_L_1", "Igolki_R_2", "Igolki_L_2"})
        EXPECT_EQ(Named(n)->transform()->localScale(), (Vec3{0, 0, 0})) << n << " must be hidden until shown";

    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->gameObject()->CompareTag("MainCamera"));
    // The camera has to hang below the shaker, or moving the shaker would leave the picture still.
    EXPECT_TRUE(cam->transform()->IsChildOf(Named("CameraShaker")->transform()));
    ASSERT_NE(engine::Light::main(), nullptr);
    EXPECT_TRUE(engine::Light::main()->shadows);
}

// Checks the HUD after a single frame, before any touch: progress at 0, lives at 1 and the blood
// flash fully transparent. Both bars must fill horizontally, since the fill amount is what shows
// their value.
TEST_P(ContentScene, HudStartsEmptyFullAndClear) {
    Frames(1);
    auto* bar = Named("ProgressBar")->GetComponent<engine::ui::Image>();
    auto* lives = Named("LivesCounter")->GetComponent<engine::ui::Image>();
    auto* blood = Named("BloodScreen")->GetComponent<engine::ui::Image>();
    ASSERT_TRUE(bar && lives && blood);
    EXPECT_EQ(bar->fillMethod, engine::ui::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(bar->fillAmount, 0);
    EXPECT_EQ(lives->fillMethod, engine::ui::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(lives->fillAmount, 1);
    EXPECT_FLOAT_EQ(blood->color.a, 0);
    EXPECT_FALSE(blood->raycastTarget) << "the blood flash must not swallow the player's touches";
    EXPECT_NE(Named("LevelCompleteText")->GetComponent<engine::ui::Text>(), nullptr);
    EXPECT_NE(Named("LevelFailedText")->GetComponent<engine::ui::Text>(), nullptr);
    // Only the finish screen dims the game behind it.
    EXPECT_FALSE(Brastel::UIManager::registry().background->gameObject()->activeInHierarchy());
    EXPECT_TRUE(Brastel::UIManager::GetUIScreen(Brastel::EGamestate::Finish)->UseBackground());
    EXPECT_FALSE(Brastel::UIManager::GetUIScreen(Brastel::EGamestate::Game)->UseBackground());

    // The slots are read by child index, not by name: child 0 holds the text, and child 1 holds an
    // object whose own first child is an image. Reordering the children in the scene breaks this
    // even if the names stay.
    GameObject* list = Named("ConveyorListGUI");
    ASSERT_GE(list->transform()->childCount(), 3);
    for (int k = 0; k < 3; ++k) {
        engine::Transform* slot = list->transform()->GetChild(k);
        EXPECT_NE(slot->gameObject()->GetComponent<engine::ui::Image>(), nullptr) << "slot " << k;
        ASSERT_NE(slot->GetChild(0), nullptr);
        EXPECT_NE(slot->GetChild(0)->gameObject()->GetComponent<engine::ui::Text>(), nullptr) << "slot " << k;
        ASSERT_NE(slot->GetChild(1), nullptr);
        ASSERT_NE(slot->GetChild(1)->GetChild(0), nullptr);
        EXPECT_NE(slot->GetChild(1)->GetChild(0)->gameObject()->GetComponent<engine::ui::Image>(), nullptr);
    }
    EXPECT_EQ(list->activeInHierarchy(), GetParam().conveyor) << "the cylinder variant hides the checklist";
}

TEST_P(ContentScene, EveryRestartButtonCallsTheFinishSystem) {
    int buttons = 0;
    // The true argument includes inactive buttons, so those on screens not yet shown are checked
    // too.
    for (engine::ui::Button* b : world().FindObjectsOfType<engine::ui::Button>(true)) {
        if (b->gameObject()->name() != "RestartButton") continue;
        ++buttons;
        // Exactly one call, so that one press asks for one restart. The component and method are
        // stored as text, which is why they are compared below as well as the target's real
        // component.
        ASSERT_EQ(b->onClick.size(), 1u);
        const engine::ui::ButtonCall& call = b->onClick[0];
        ASSERT_TRUE(call.target);
        EXPECT_NE(call.target->GetComponent<LevelFinish>(), nullptr);
        EXPECT_EQ(call.component, "LevelFinish");
        EXPECT_EQ(call.method, "RestartGame");
        EXPECT_NE(b->gameObject()->GetComponent<engine::ui::RectTransform>(), nullptr);
    }
    // The loop above passes when it finds nothing, so the count makes sure at least one button was
    // really checked.
    EXPECT_GE(buttons, 1);
}

TEST_P(ContentScene, SpacePausesWithASignAndResumes) {
    // The key is held for two frames and then released without a further frame, so the checks
    // after a press see the state those two frames left.
    auto press = [&](const char* key) {
        engine::Input::KeyDown(key);
        Frames(2);
        engine::Input::KeyUp(key);
    };
    Frames(2);
    EXPECT_EQ(engine::Find("PausedText"), nullptr);
    press("Space");
    EXPECT_EQ(engine::Time::timeScale(), 0);
    GameObject* sign = engine::Find("PausedText");
    ASSERT_NE(sign, nullptr) << "nothing shows that the game is paused";
    EXPECT_EQ(sign->GetComponent<engine::ui::Text>()->text, "PAUSED");
    press("Space");
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_EQ(engine::Find("PausedText"), nullptr);
    press("3");  // a speed key also ends the pause
    // Pauses again from a running game, so that the 2 that follows is pressed during the pause. It
    // must both set the scale to 2, not merely back to 1, and take the sign away.
    press("Space");
    press("2");
    EXPECT_EQ(engine::Time::timeScale(), 2);
    EXPECT_EQ(engine::Find("PausedText"), nullptr);
}

TEST_P(ContentScene, BottomBonesRestInsideTheirBoxes) {
    Frames(2);
    // The positions are local to the parent bone, so where the girl stands does not matter. The
    // two boxes mirror each other in x, from 0.75 to 4.75 on either side, and share the same y and
    // z ranges.
    Vec3 l = Named("Girl_L_but_1")->transform()->localPosition();
    Vec3 r = Named("Girl_R_but_1")->transform()->localPosition();
    EXPECT_TRUE(l.x >= -4.75f && l.x <= -0.75f && l.y >= 4.5f && l.y <= 5.75f && l.z >= 0.3f && l.z <= 4.3f);
    EXPECT_TRUE(r.x >= 0.75f && r.x <= 4.75f && r.y >= 4.5f && r.y <= 5.75f && r.z >= 0.3f && r.z <= 4.3f);
}

// Standing, the hips trigger clears whatever can come under her; fully seated
// it reaches down into it.
TEST_P(ContentScene, SittingDownReachesWhatStandingClears) {
    Frames(2);
    float standing = TriggerBottom(0);
    // A time of 100 is far past the end of the clip, so this reading counts on the last pose being
    // held there.
    float seated = TriggerBottom(100);
    constexpr float kMargin = 0.02f;
    if (GetParam().conveyor) {
        auto* plates = Brastel::Bootstrap::GetSystem<Plates>();
        engine::Transform* point = plates->PlatesObjects.front()->transform()->Find("Point");
        ASSERT_NE(point, nullptr);
        // A copy, so that adding the spikes below does not put them into the list the running
        // system uses.
        std::vector<engine::Prefab*> kinds = plates->DestructiblePrefans;
        kinds.push_back(engine::Assets::Load<engine::Prefab>("templates/spikes.json"));
        for (engine::Prefab* p : kinds) {
            auto* box = p->root()->GetComponent<engine::BoxCollider>();
            ASSERT_NE(box, nullptr) << p->assetPath;
            // The template itself is measured, without placing a copy: the height of the plate's
            // point, plus the box's offset, plus half its height. With a point at 1.0, an offset
            // of 0.25 and a size of 0.5 the top is at 1.5. Scale and rotation do not enter, so the
            // sum fits upright boxes at scale one.
            float top = point->position().y + box->center.y + box->size.y / 2;
            // Together the two checks leave a window: the top must lie more than 0.02 below the
            // standing hips and more than 0.02 above the seated ones. A taller treat would be hit
            // without sitting down, a lower one could not be crushed.
            EXPECT_LT(top, standing - kMargin) << p->assetPath << " touches the standing hips";
            EXPECT_GT(top, seated + kMargin) << p->assetPath << " is out of reach when seated";
        }
    } else {
        auto* stack = Brastel::Bootstrap::GetSystem<Cilinders>();
        ASSERT_GE(stack->AllCilinders.size(), 2u);
        // Takes the highest box top among the direct children and skips those without a box. If
        // none has one, the result stays at -1e9 and the check against the seated height fails.
        auto topOf = [](GameObject* cylinder) {
            float top = -1e9f;
            for (engine::Transform* seg : cylinder->transform()->children())
                if (auto* box = seg->gameObject()->GetComponent<engine::BoxCollider>())
                    top = std::max(top, seg->position().y + box->center.y + box->size.y / 2);
            return top;
        };
        float first = topOf(stack->AllCilinders[0].get());
        float second = topOf(stack->AllCilinders[1].get());
        EXPECT_LT(first, standing - kMargin);
        EXPECT_GT(first, seated + kMargin);
        EXPECT_LT(second, seated) << "seated, the hips must touch the top cylinder only";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ContentScene,
                         ::testing::Values(SceneCase{"scenes/game.json", true}, SceneCase{"scenes/cylinders.json", false}),
                         [](const auto& p) { return p.param.conveyor ? "Conveyor" : "Cylinders"; });

// An empty subclass, but a suite of its own: the instantiation above does not reach its tests, so
// it needs the one further down.
class ContentPlay : public ContentScene {};

TEST_P(ContentPlay, HoldingCrushesAndEndsTheLevel) {
    Frames(3);
    Hold(true);
    auto* bar = Named("ProgressBar")->GetComponent<engine::ui::Image>();
    int frames = 0;
    // The frame limit turns a level that does not end into a failed check below instead of an
    // endless loop.
    while (State() == Brastel::EGamestate::Game && frames < kHoldingFrames) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(State(), Brastel::EGamestate::Finish) << "holding never ended the level";
    EXPECT_GT(bar->fillAmount, 0) << "nothing was crushed on the way";
    EXPECT_EQ(Problems(), "");
    // The finish screen runs for another half second, so that problems which appear only after the
    // level has ended are caught as well.
    Frames(30);
    EXPECT_EQ(Problems(), "");
}

TEST_P(ContentPlay, TheRestartButtonOnTheFinishScreenStartsTheNextRun) {
    Frames(3);
    Hold(true);
    for (int i = 0; i < kHoldingFrames && State() == Brastel::EGamestate::Game; ++i) Frames(1);
    // The finger must be lifted first: the tap on the button has to begin with a new press, not go
    // on from the one that played the level.
    Hold(false);
    ASSERT_EQ(State(), Brastel::EGamestate::Finish);
    Frames(10);
    engine::ui::Button* shown = nullptr;
    // Without the true argument the search leaves out inactive buttons, unlike the wiring test
    // above, so what remains is a button the player could press.
    for (engine::ui::Button* b : world().FindObjectsOfType<engine::ui::Button>())
        if (b->gameObject()->name() == "RestartButton" && b->interactable) shown = b;
    ASSERT_NE(shown, nullptr) << "no restart button is shown after the level";
    // The reference turns false once its object is destroyed, where a plain pointer would dangle.
    // The old girl gone and a new one found by the same name together show that the scene was
    // loaded again.
    engine::Ref<GameObject> girl(engine::Find("RedGirl"));
    engine::Vec2 at = shown->gameObject()->GetComponent<engine::ui::RectTransform>()->ScreenRect().center();
    engine::Input::PointerDown(at);
    // One frame with the finger down lets the button see the press before the release; the five
    // frames after it leave time for the reload.
    Frames(1);
    engine::Input::PointerUp(at);
    Frames(5);
    EXPECT_FALSE(girl) << "the scene was not loaded again";
    EXPECT_NE(engine::Find("RedGirl"), nullptr);
    EXPECT_EQ(State(), Brastel::EGamestate::Game);
    EXPECT_EQ(Problems(), "");
}

INSTANTIATE_TEST_SUITE_P(Scenes, ContentPlay,
                         ::testing::Values(SceneCase{"scenes/game.json", true}, SceneCase{"scenes/cylinders.json", false}),
                         [](const auto& p) { return p.param.conveyor ? "Conveyor" : "Cylinders"; });

// A loss keeps only the failure message, worded for the variant.
TEST(ContentFinish, HoldingLosesWithTheVariantsOwnMessage) {
    // Declared first and so destroyed last, after the engines of both cases. The reset inside the
    // loop is still needed, to separate the second scene from the first.
    const testing_support::FreshRegistries fresh;
    struct Case {
        const char* scene;
        const char* shown;
        const char* hidden;
        const char* failHint;
    };
    // Holding through the conveyor meets the spikes early; holding on the
    // cylinder stack lets the red segments take her three lives. Each
    // variant's loss names its own way of losing.
    for (const Case& c :
         {Case{"scenes/game.json", "LevelFailedText", "LevelCompleteText", "Mind the spikes and the bombs!"},
          Case{"scenes/cylinders.json", "LevelFailedText", "LevelCompleteText", "The red stripes took all three hearts!"}}) {
        SCOPED_TRACE(c.scene);
        Brastel::ResetRegistries();
        // Lives outside the engine's block, so the check after the block also covers messages
        // logged during shutdown.
        engine::LogCapture log;
        {
            engine::Engine eng;
            // Seeded before the scene loads, so that what is drawn at random while loading and
            // playing repeats from run to run.
            engine::Random::Seed(1);
            engine::Assets::SetRoot(CRUSH_SOURCE_DIR "/assets");
            eng.InstallModules();
            eng.SetSceneList({c.scene});
            eng.LoadSceneNow(0);
            for (int i = 0; i < 3; ++i) eng.Frame(1.0f / 60.0f);
            engine::Input::PointerDown({540, 600});
            for (int i = 0; i < kHoldingFrames && Brastel::Bootstrap::GetCurrentGamestate() != Brastel::EGamestate::Finish; ++i)
                eng.Frame(1.0f / 60.0f);
            ASSERT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), Brastel::EGamestate::Finish);
            // One frame more after the state changes, so the finish screen is up before its texts
            // are looked for. Find sees active objects only, which is how it tells the shown
            // message from the hidden one.
            eng.Frame(1.0f / 60.0f);
            EXPECT_NE(engine::Find(c.shown), nullptr);
            EXPECT_EQ(engine::Find(c.hidden), nullptr);
            EXPECT_EQ(engine::Find("FailHint")->GetComponent<engine::ui::Text>()->text, c.failHint);
            eng.Shutdown();
        }
        for (auto& l : log.lines()) EXPECT_LT(l.level, engine::LogLevel::Warning) << l.text;
    }
}

}  // namespace

namespace {

// From a stored level, both scenes name it on the HUD and run at the Part's
// speed for it: the conveyor stops speeding up at its cap, the stack keeps
// turning faster. Each cylinder of the stack has one harmful segment among
// its unmarked ones.
TEST(ContentLevels, AStoredLevelIsNamedAndSetsTheSpeed) {
    // Loads each scene from the same save at level 40 and reads the results after one frame.
    const testing_support::FreshRegistries fresh;
    struct Case {
        const char* scene;
        float speed;
    };
    for (const Case& c : {Case{"scenes/game.json", 0.016f}, Case{"scenes/cylinders.json", 0.03f}}) {
        SCOPED_TRACE(c.scene);
        Brastel::ResetRegistries();
        {
            engine::Engine eng;
            engine::Random::Seed(1);
            // Must be stored before the scene loads. The same text serves both scenes, its
            // ConveyorGame value included, so the different speeds expected come from the scene.
            // Levels are stored from zero and shown from one: 40 reads as Level 41.
            engine::Prefs::SetString("saveKey", R"({"ConveyorGame":true,"Level":40})");
            engine::Assets::SetRoot(CRUSH_SOURCE_DIR "/assets");
            eng.InstallModules();
            eng.SetSceneList({c.scene});
            eng.LoadSceneNow(0);
            eng.Frame(1.0f / 60.0f);
            auto& items = Brastel::Bootstrap::registry().itemsToInject;
            Brastel::GameData* game = nullptr;
            // The items are untyped pointers with a type tag. The tag has to be compared first,
            // because the static_cast itself checks nothing.
            for (auto& item : items)
                if (item.type == &Brastel::GameData::StaticType()) game = static_cast<Brastel::GameData*>(item.ptr);
            ASSERT_NE(game, nullptr);
            EXPECT_FLOAT_EQ(game->PlatesSpeed, c.speed);
            EXPECT_EQ(engine::Find("LevelNumberText")->GetComponent<engine::ui::Text>()->text, "Level 41");
            if (std::string(c.scene) == "scenes/cylinders.json") {
                for (auto& cil : Brastel::Bootstrap::GetSystem<Cilinders>()->AllCilinders) {
                    int harmful = 0;
                    for (engine::Transform* seg : cil->transform()->children())
                        harmful += seg->gameObject()->CompareTag("HarmfulSegment");
                    EXPECT_EQ(harmful, 1);
                }
            }
            eng.Shutdown();
        }
    }
}

}  // namespace

namespace {

// On the cylinder stack a finger held from the start never wins: the red
// segment of every cylinder turns under her before its marked segments are
// worn through, so the three lives go first. A cylinder she does wear away
// on the way is felt as a crushed treat is: its sound and a success haptic.
struct HoldCase {
    // Goes into the save as it is, counted from zero like the stored level above.
    int level;
    int seed;
};

// Has no set-up of its own, unlike ContentScene: the level and the seed must be in place before
// the scene loads, so the test builds the engine itself.
class ContentCylinderHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(ContentCylinderHold, HoldingFromTheStartLoses) {
    const HoldCase& c = GetParam();
    const testing_support::FreshRegistries fresh;
    engine::LogCapture log;
    {
        engine::Engine eng;
        engine::Random::Seed(static_cast<uint32_t>(c.seed));
        // For level 30 this gives {"ConveyorGame":false,"Level":30}.
        engine::Prefs::SetString("saveKey", R"({"ConveyorGame":false,"Level":)" + std::to_string(c.level) + "}");
        engine::Assets::SetRoot(CRUSH_SOURCE_DIR "/assets");
        eng.InstallModules();
        eng.SetSceneList({"scenes/cylinders.json"});
        eng.LoadSceneNow(0);
        // Pressed before the first frame, so there is no moment of play without the finger; the
        // other holding tests let three frames pass first.
        engine::Input::PointerDown({540, 600});
        Brastel::GameData* game = nullptr;
        for (auto& item : Brastel::Bootstrap::registry().itemsToInject)
            if (item.type == &Brastel::GameData::StaticType()) game = static_cast<Brastel::GameData*>(item.ptr);
        ASSERT_NE(game, nullptr);
        bool wornOne = false;
        for (int i = 0; i < kHoldingFrames && Brastel::Bootstrap::GetCurrentGamestate() != Brastel::EGamestate::Finish; ++i) {
            // Progress is noted and the log emptied before each frame, so the sound and the haptic
            // must come in the very frame in which progress rises. An earlier message cannot
            // satisfy the check.
            float before = game->progress;
            log.Clear();
            eng.Frame(1.0f / 60.0f);
            // Checked for the first worn cylinder only. A run that loses before wearing one
            // through skips these checks.
            if (game->progress > before && !wornOne) {
                wornOne = true;
                EXPECT_TRUE(log.Contains("haptic feedback: success")) << "frame " << i;
                EXPECT_TRUE(log.Contains("sound: sounds/crush_good.ogg")) << "frame " << i;
            }
        }
        ASSERT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), Brastel::EGamestate::Finish);
        // A win ends in the Finish state too, so the state alone proves nothing: the loss shows in
        // the Fail flag, no lives left and progress short of 1.
        EXPECT_TRUE(game->Fail);
        EXPECT_EQ(game->Lives, 0);
        EXPECT_LT(game->progress, 1.0f);
        eng.Shutdown();
    }
}

// Five seeds at each of two levels, ten runs in all, so that the result does not rest on one lucky
// layout.
INSTANTIATE_TEST_SUITE_P(LevelsAndSeeds, ContentCylinderHold,
                         ::testing::Values(HoldCase{0, 1}, HoldCase{0, 2}, HoldCase{0, 3}, HoldCase{0, 4}, HoldCase{0, 5},
                                           HoldCase{30, 1}, HoldCase{30, 2}, HoldCase{30, 3}, HoldCase{30, 4},
                                           HoldCase{30, 5}),
                         [](const auto& p) {
                             // Gives names such as Level30Seed2. They must be unique and made of
                             // letters and digits, so a second case with the same level and seed
                             // would clash.
                             return "Level" + std::to_string(p.param.level) + "Seed" + std::to_string(p.param.seed);
                         });

}  // namespace
