// The shipped conveyor at the stored levels a player meets, her seated from
// before a good item reaches her: whatever its kind and however fast the
// belt runs, the item is crushed before it leaves her seat; and copies of
// one item under her don't take each other's wear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "framework/bootstrap.h"
#include "framework/records.h"
#include "framework/registries.h"
#include "game/destructible.h"
#include "game/plates.h"
#include "game/player_controls.h"
#include "game/scene_contract.h"
#include "engine/core/reflection.h"
#include "support/shipped_scene_test.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// The shipped templates by kind, so a case names what it plays.
constexpr const char* kKindNames[] = {"Bomb", "Watermelon", "Tomato", "Cupcake", "Egg", "Gift", "Donut", "Soda"};

struct PassCase {
    int level;
    int kind;
    friend void PrintTo(const PassCase& c, std::ostream* os) { *os << "level " << c.level << ", " << kKindNames[c.kind]; }
};

std::vector<PassCase> AllPasses() {
    std::vector<PassCase> out;
    for (int level : {0, 6, 12, 30, 100})
        for (int kind = 1; kind < std::min(level + 4, 8); ++kind) out.push_back({level, kind});
    return out;
}

// The shipped scene at a stored level, the belt cleared of its objects and
// her seated: only what a test places comes under her.
class SeatedOnTheBelt : public testing_support::ShippedSceneTest<> {
protected:
    void StartSeated(int level) {
        eng_ = testing_support::StartShippedScene("scenes/game.json", 0, 0,
                                                  R"({"ConveyorGame":true,"Level":)" + std::to_string(level) + "}");
        Frames(1);
        for (GameObject* g : eng_->world().objects())
            if (g->IsAlive() && (g->CompareTag(scene_names::kCrushableTag) || g->CompareTag(scene_names::kSpikedTag)))
                engine::Destroy(g);
        engine::Input::PointerDown({540, 600});
        Frames(40);  // fully seated before anything comes
        ASSERT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), Brastel::EGamestate::Game);
        plates_ = Brastel::Bootstrap::GetSystem<Plates>();
        controls_ = Brastel::Bootstrap::GetSystem<PlayerControls>();
        hipsZ_ = eng_->world().Find(scene_names::kHips)->transform()->position().z;
    }
    // The nearest plate at least 1.5 m upstream of her: it reaches her seated.
    engine::Transform* PlateUpstream() {
        engine::Transform* plate = nullptr;
        for (auto& p : plates_->PlatesObjects)
            if (p && p->transform()->position().z <= hipsZ_ - 1.5f &&
                (!plate || p->transform()->position().z > plate->position().z))
                plate = p->transform();
        return plate;
    }
    // Unturned, `along` metres downstream of the plate's spawn point: the
    // shortest stretch of belt under her seat.
    GameObject* PlaceOn(engine::Transform* plate, int kind, float along = 0) {
        engine::Prefab* tmpl = plates_->DestructiblePrefans.at(static_cast<size_t>(kind));
        Vec3 at = plate->Find("Point")->position() + Vec3{0, 0, along};
        return eng_->world().Instantiate(*tmpl->root(), at, engine::Quat::Identity(), plate);
    }
    bool Passed(GameObject* g) const { return g->transform()->position().z > hipsZ_ + 1; }

    Plates* plates_ = nullptr;
    PlayerControls* controls_ = nullptr;
    float hipsZ_ = 0;
};

class GameFairPass : public SeatedOnTheBelt, public ::testing::WithParamInterface<PassCase> {};

TEST_P(GameFairPass, AGoodItemSheSitsOnIsCrushedBeforeItLeaves) {
    const PassCase& c = GetParam();
    StartSeated(c.level);
    ASSERT_EQ(plates_->DestructiblePrefans.at(static_cast<size_t>(c.kind))->root()->name(), kKindNames[c.kind]);
    ASSERT_LT(c.kind, plates_->KindsInPlay()) << "not in play at this level";
    engine::Transform* plate = PlateUpstream();
    ASSERT_NE(plate, nullptr);
    GameObject* item = PlaceOn(plate, c.kind);
    engine::Ref<GameObject> ref(item);
    const float progress = Game().progress;
    int underHer = 0;
    for (int i = 0; i < 600 && ref && Game().progress == progress && !Passed(item); ++i) {
        Frames(1);
        if (ref && controls_->Target.get() == item) ++underHer;
    }
    EXPECT_GT(underHer, 0) << "it never came under her seat";
    EXPECT_FLOAT_EQ(Game().progress, progress + 0.05f) << "it left her seat unbroken";
    EXPECT_TRUE(controls_->Touch);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GameFairPass, ::testing::ValuesIn(AllPasses()), [](const auto& p) {
    return "Level" + std::to_string(p.param.level) + "_" + kKindNames[p.param.kind];
});

// A plate of one small item and its six copies, 0.15 m apart, passes under
// her: the wear given to one is never lost to a copy that comes meanwhile,
// so she crushes as many as the time they spend under her allows.
TEST_F(SeatedOnTheBelt, CopiesDoNotStealEachOthersWear) {
    for (int level : {0, 12}) {
        SCOPED_TRACE(level);
        StartSeated(level);
        engine::Transform* plate = PlateUpstream();
        ASSERT_NE(plate, nullptr);
        constexpr int kTomato = 2;
        std::vector<engine::Ref<GameObject>> copies;
        for (float along : {0.0f, 0.15f, -0.15f, 0.3f, -0.3f, 0.45f, -0.45f})
            copies.emplace_back(PlaceOn(plate, kTomato, along));
        const float durability = copies[0]->GetComponent<Destructible>()->Durability;
        const float progress = Game().progress;
        int underHer = 0;
        for (int i = 0; i < 900 && copies.back() && !Passed(copies.back().get()); ++i) {
            Frames(1);
            for (auto& r : copies)
                if (r && controls_->Target.get() == r.get()) ++underHer;
        }
        const int crushed = static_cast<int>(std::lround((Game().progress - progress) / 0.05f));
        const int allowed = static_cast<int>(static_cast<float>(underHer) / 60.0f * Game().WearPace / durability);
        EXPECT_GE(allowed, 3);
        EXPECT_GE(crushed, allowed) << underHer << " frames under her";
        eng_.reset();
        Brastel::ResetRegistries();
    }
}

}  // namespace
