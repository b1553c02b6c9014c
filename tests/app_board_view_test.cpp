// The board view the built-in player, the page's status and the run dump
// share: what lies in line with the hips and the buttons on the screen.
#include <gtest/gtest.h>

#include "app/board_view.h"
#include "engine/core/input.h"
#include "engine/core/scene_loader.h"
#include "engine/physics/collider.h"
#include "engine/ui/button.h"
#include "support/engine_fixture.h"

namespace {

using board_view::ItemKind;

class AppBoardView : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng().InstallModules();
        engine::Screen::SetSize(1080, 1920);
        // Hips at z 5; objects arrive from lower z. Type 0 is the harmful kind.
        auto item = [](const char* name, const char* tag, float x, float z, int type) {
            std::string comps = std::string(R"([{"class":"BoxCollider","isTrigger":true})") +
                                (type >= 0 ? R"(,{"class":"Destructible","Type":)" + std::to_string(type) + "}" : "") + "]";
            return std::string(R"({"name":")") + name + R"(","tag":")" + tag + R"(","position":[)" +
                   std::to_string(x) + ",0," + std::to_string(z) + R"(],"components":)" + comps + "}";
        };
        WriteAsset("scenes/board.json",
                   std::string(R"({"objects":[{"name":"Girl_Hips","position":[0,1,5]},)") +
                       item("Far", "Destructible", 0, 1.5f, 1) + "," +     // 3.5 before: out of reach
                       item("Good", "Destructible", 0, 4.0f, 2) + "," +    // 1 before
                       item("Mine", "Destructible", 0.4f, 3.0f, 0) + "," + // 2 before, just within the belt
                       item("Spikes", "UnDestructible", 0, 5.25f, -1) + "," +  // 0.25 past
                       item("Aside", "Destructible", 0.6f, 4.5f, 1) + "," +    // off the belt
                       item("Crushed", "Destructible", 0, 4.8f, 3) + "," +
                       item("Plain", "Untagged", 0, 4.9f, -1) +
                       R"(,{"name":"Canvas","components":[{"class":"Canvas"}],"children":[
                         {"name":"RestartButton","components":[{"class":"RectTransform","sizeDelta":[400,200]},
                                                               {"class":"Image"},{"class":"Button"}]},
                         {"name":"Hidden","active":false,"components":[{"class":"RectTransform"},{"class":"Button"}]}]}]})");
        engine::SceneLoader::LoadScene(world(), "scenes/board.json");
        world().Find("Crushed")->GetComponent<engine::Collider>()->enabled = false;
    }
};

TEST_F(AppBoardView, ItemsInLineWithTheHipsNearestFirst) {
    auto items = board_view::ItemsNearHips(world(), 3.0f, 0.5f);
    std::vector<std::pair<ItemKind, float>> seen;
    for (auto& i : items) seen.push_back({i.kind, i.ahead});
    std::vector<std::pair<ItemKind, float>> expected = {
        {ItemKind::Spiked, -0.25f}, {ItemKind::Good, 1.0f}, {ItemKind::Harmful, 2.0f}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, expected[i].first) << i;
        EXPECT_NEAR(seen[i].second, expected[i].second, 1e-5) << i;
    }
    EXPECT_STREQ(board_view::ItemKindName(ItemKind::Spiked), "spiky");

    // The stretch is the caller's: a shorter look sees less.
    EXPECT_EQ(board_view::ItemsNearHips(world(), 1.5f, 0.2f).size(), 1u);
    world().Find("Girl_Hips")->SetActive(false);
    EXPECT_TRUE(board_view::ItemsNearHips(world(), 3.0f, 0.5f).empty()) << "no hips, nothing near them";
}

TEST_F(AppBoardView, OnlyAShownInteractableButtonHasARectangle) {
    auto rect = board_view::ButtonScreenRect(world(), "RestartButton");
    ASSERT_TRUE(rect);
    EXPECT_FLOAT_EQ(rect->width, 400);
    EXPECT_FLOAT_EQ(rect->center().x, 540);
    EXPECT_FALSE(board_view::ButtonScreenRect(world(), "Hidden"));
    EXPECT_FALSE(board_view::ButtonScreenRect(world(), "Nothing"));
    world().Find("RestartButton")->GetComponent<engine::ui::Button>()->interactable = false;
    EXPECT_FALSE(board_view::ButtonScreenRect(world(), "RestartButton"));
}

TEST_F(AppBoardView, NoStateBeforeTheHubStarts) {
    EXPECT_TRUE(board_view::CurrentStateName().is_null());
    EXPECT_TRUE(board_view::LastStateName().is_null());
    EXPECT_EQ(board_view::Newest<Brastel::GameData>(), nullptr);
}

}  // namespace

// The conveyor rule every player times itself by, at 1 m/s: her seat reaches
// 0.11 m before the bone and 0.21 m behind it, and she takes 0.45 s either way.
TEST(AppSeatRule, SitsForGoodItemsAndStandsBeforeDangers) {
    using board_view::NearItem;
    const NearItem goodNear{ItemKind::Good, 0.6f, 0.1f};    // 0.39 m to the seat
    const NearItem goodFar{ItemKind::Good, 1.0f, 0.1f};     // 0.79 m
    const NearItem harmNear{ItemKind::Harmful, 0.65f, 0.1f}; // 0.44 m: there before she is up
    const NearItem spikyPast{ItemKind::Spiked, -0.35f, 0.1f};  // left the seat behind
    const NearItem goodUnder{ItemKind::Good, -0.2f, 0.1f};  // still under the seat
    struct Case {
        const char* what;
        std::vector<NearItem> near;
        float late;
        bool sit;
    } cases[] = {
        {"nothing near", {}, 0, false},
        {"a good item within her sitting time", {goodNear}, 0, true},
        {"a good item too far yet", {goodFar}, 0, false},
        {"the same item when the answer acts late", {goodFar}, 0.5f, true},
        {"a danger behind the good item still comes too soon", {goodNear, harmNear}, 0, false},
        {"a danger gone past does not count", {spikyPast, goodNear}, 0, true},
        {"a good item still under the seat", {goodUnder}, 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(board_view::WantsToSit(c.near, 1.0f, c.late), c.sit) << c.what;
}
