/*
 * Checks how a roster component turns simulated pad and keyboard input into players, hands out
 * colours, removes entries and announces changes. The fixture puts the roster and a counting
 * listener on one game object, so a message sent by name reaches the counter without any wiring
 * between the two. Input tests set the input state, run a frame so that the roster polls it, then
 * read PlayersList. The tests of limits, colours and removal call the roster's methods directly,
 * and the last one loads a roster from scene text.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/scene_loader.h"
#include "extras/players.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"
#include "support/case_names.h"

using engine::Color;
using engine::Input;

namespace {

// Counts the roster's change message.
class RosterListener : public engine::Component {
    ENGINE_OBJECT(RosterListener, engine::Component)
public:
    int updates = 0;
    void UpdatePlayersList() { ++updates; }
};
// The message is delivered by this string, not by the C++ name. If it stops matching what the
// roster sends, updates stays at 0.
ENGINE_REGISTER(RosterListener) { t.Method("UpdatePlayersList", &RosterListener::UpdatePlayersList); }

// Expected entries of the roster's colour table: red, orange, yellow and green are its first four
// in that order, white and black its last two.
const Color kRed{1, 0, 0, 1}, kOrange{1, 0.415f, 0, 1}, kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1},
    kGreen{0, 1, 0, 1}, kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1};

class ExtrasPlayers : public testing_support::EngineTest {
protected:
    void SetUp() override {
        // Has to run first, since the object below is created in the world that the base fixture
        // provides.
        EngineTest::SetUp();
        engine::GameObject* g = world().CreateObject("Roster");
        players_ = g->AddComponent<Players>();
        listener_ = g->AddComponent<RosterListener>();
    }
    Players* players_ = nullptr;
    RosterListener* listener_ = nullptr;
};

TEST_F(ExtrasPlayers, SecondPressOfTheSamePadAddsNobody) {
    // The release and the frame after it make the second round a new press instead of a held
    // button. It finds type 1 already on the roster.
    for (int press = 0; press < 2; ++press) {
        Input::ButtonDown("ButtonA 2");
        Frames(1);
        Input::ButtonUp("ButtonA 2");
        Frames(1);
    }
    ASSERT_EQ(players_->PlayersList.size(), 1u);
    const Player& p = players_->PlayersList[0];
    EXPECT_EQ(p.PlayerNumber, 0);
    // Pads are numbered from 1 in input names but types start at 0, so "ButtonA 2" gives type 1
    // while the name keeps the 2.
    EXPECT_EQ(p.PlayerControllerType, 1);
    EXPECT_EQ(p.PlayerControllerName, "Joystick 2");
    EXPECT_EQ(p.PlayerColor, kRed);
    EXPECT_EQ(listener_->updates, 1);
}

struct AxisCase {
    // Ends with a space because the test appends the pad number: "DPadX " becomes "DPadX 5".
    const char* axis;
    float value;
    bool joins;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as AxisCase.
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.axis << "= " << c.value; }

class ExtrasPlayersAxes : public ExtrasPlayers, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(ExtrasPlayersAxes, AnAxisMustPassTheDeadZone) {
    std::string name = std::string(GetParam().axis) + "5";
    Input::SetAxis(name, GetParam().value);
    Frames(1);
    Input::SetAxis(name, 0);
    ASSERT_EQ(players_->PlayersList.size(), GetParam().joins ? 1u : 0u);
    if (GetParam().joins) {
        EXPECT_EQ(players_->PlayersList[0].PlayerControllerType, 4);
        EXPECT_EQ(players_->PlayersList[0].PlayerControllerName, "Joystick 5");
    }
}

// The dead zone reaches 0.2 both ways and its edge still counts as rest: 0.2 and -0.2 add nobody,
// 0.21 and -0.21 join. An axis name the roster doesn't poll has no effect even at 1.
INSTANTIATE_TEST_SUITE_P(Cases, ExtrasPlayersAxes,
                         ::testing::Values(AxisCase{"LeftStickY ", 0.2f, false}, AxisCase{"LeftStickY ", 0.21f, true},
                                           AxisCase{"LeftStickY ", -0.21f, true}, AxisCase{"DPadX ", 1, true},
                                           AxisCase{"DPadY ", -1, true}, AxisCase{"TriggerL ", 0.5f, true},
                                           AxisCase{"TriggerR ", 0.3f, true}, AxisCase{"RightStickX ", -0.2f, false},
                                           AxisCase{"RightStickY ", 0.9f, true}, AxisCase{"LeftStickX ", 0.25f, true},
                                           AxisCase{"Unmapped ", 1, false}),
                         testing_support::PrintedName());

TEST_F(ExtrasPlayers, EveryButtonJoinsItsPadAndPadNineIsNotPolled) {
    const char* buttons[] = {"ButtonA ", "ButtonB ", "ButtonX ", "ButtonY ", "LB ", "RB "};
    // Pad i + 1 presses button i, so six pads join in one frame, each by a different button. The
    // roster lists them in pad order, as types 0 to 5.
    for (int i = 0; i < 6; ++i) Input::ButtonDown(std::string(buttons[i]) + std::to_string(i + 1));
    Input::ButtonDown("ButtonA 9");
    Frames(1);
    ASSERT_EQ(players_->PlayersList.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(players_->PlayersList[size_t(i)].PlayerControllerType, i);
}

TEST_F(ExtrasPlayers, KeyboardControllersJoinAsTypeEightPlusTheirIndex) {
    players_->PlayerControllers = {PlayerController{{"Left", "Right"}, "Arrows"}, PlayerController{{"A", "D"}, "WASD"}};
    // D is pressed first, yet Arrows joins first: the order comes from PlayerControllers, not from
    // the key presses. One key of a set is enough to join.
    Input::KeyDown("D");
    Input::KeyDown("Right");
    Frames(1);
    ASSERT_EQ(players_->PlayersList.size(), 2u);
    EXPECT_EQ(players_->PlayersList[0].PlayerControllerType, 8);
    EXPECT_EQ(players_->PlayersList[0].PlayerControllerName, "Arrows");
    EXPECT_EQ(players_->PlayersList[1].PlayerControllerType, 9);
    EXPECT_EQ(players_->PlayersList[1].PlayerControllerName, "WASD");
    EXPECT_EQ(players_->PlayersList[1].PlayerColor, kOrange);
}

TEST_F(ExtrasPlayers, RosterStopsAtMaxPlayersCount) {
    players_->MaxPlayersCount = 2;
    // Types 0 and 1 fill both places; the other three calls add nobody.
    for (int type = 0; type < 5; ++type) players_->AddPlayer(type, "p");
    EXPECT_EQ(players_->PlayersList.size(), 2u);
    // Lowering the limit throws nobody out, it just blocks later joins: the removal takes the
    // roster from 2 to 1, and "late" doesn't get in.
    players_->MaxPlayersCount = 0;
    players_->RemovePlayer(0);
    players_->AddPlayer(7, "late");
    EXPECT_EQ(players_->PlayersList.size(), 1u);
}

TEST_F(ExtrasPlayers, ColourChangeMovesToTheNextFreeColour) {
    players_->AddPlayer(0, "one");
    players_->AddPlayer(1, "two");
    EXPECT_EQ(players_->PlayersList[0].PlayerColor, kRed);
    EXPECT_EQ(players_->PlayersList[1].PlayerColor, kOrange);
    // Orange is taken, so the search from red goes on to yellow. The second player then steps from
    // orange past yellow to green; red is free again by now, but the search runs forward from the
    // current colour.
    players_->PlayerColorChange(players_->PlayersList[0]);
    EXPECT_EQ(players_->PlayersList[0].PlayerColor, kYellow);
    players_->PlayerColorChange(players_->PlayersList[1]);
    EXPECT_EQ(players_->PlayersList[1].PlayerColor, kGreen);
    // Two joins and two colour changes, one message for each.
    EXPECT_EQ(listener_->updates, 4);
}

TEST_F(ExtrasPlayers, ColourChangeWrapsAndBlackCanBeChosenFromWhite) {
    players_->AddPlayer(0, "one");
    Player& p = players_->PlayersList[0];
    p.PlayerColor = kWhite;
    players_->PlayerColorChange(p);
    EXPECT_EQ(p.PlayerColor, kBlack);
    players_->PlayerColorChange(p);  // black is the last entry: start again at red
    EXPECT_EQ(p.PlayerColor, kRed);
    p.PlayerColor = Color{0.3f, 0.3f, 0.3f, 1};  // not in the table: counted like a new player
    players_->PlayerColorChange(p);
    EXPECT_EQ(p.PlayerColor, kRed);
}

TEST_F(ExtrasPlayers, NoFreeColourKeepsTheColourAndSendsNothing) {
    players_->MaxPlayersCount = 20;
    // The ten joins use up the table in its own order. The limit of 20 leaves room, so it's the
    // colours that run out at the eleventh call.
    for (int type = 0; type < 10; ++type) players_->AddPlayer(type, "p");
    ASSERT_EQ(players_->PlayersList.size(), 10u);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(players_->PlayersList[i].PlayerColor, players_->allColors()[i]);
    int before = listener_->updates;
    players_->AddPlayer(10, "eleventh");
    EXPECT_EQ(players_->PlayersList.back().PlayerColor, kBlack);  // all ten taken: keeps its start colour
    EXPECT_EQ(listener_->updates, before);
}

TEST_F(ExtrasPlayers, RemovingByNumberTakesTheFirstAndAlwaysNotifies) {
    players_->AddPlayer(0, "a");  // number 0
    players_->AddPlayer(1, "b");  // number 1
    players_->RemovePlayer(0);
    players_->AddPlayer(2, "c");  // number 1 again: the roster's size
    ASSERT_EQ(players_->PlayersList.size(), 2u);
    EXPECT_EQ(players_->PlayersList[1].PlayerNumber, 1);
    // Both b and c carry number 1 here, because a number is the roster's size at the time of
    // joining. The search stops at b, which stands first.
    players_->RemovePlayer(1);
    ASSERT_EQ(players_->PlayersList.size(), 1u);
    EXPECT_EQ(players_->PlayersList[0].PlayerControllerName, "c");

    int before = listener_->updates;
    // Nobody has number 42, so the roster stays as it is, but the message still goes out.
    players_->RemovePlayer(42);
    EXPECT_EQ(players_->PlayersList.size(), 1u);
    EXPECT_EQ(listener_->updates, before + 1);
}

TEST_F(ExtrasPlayers, RemovingAPlayerTakesThatElementOnly) {
    players_->AddPlayer(0, "a");
    players_->AddPlayer(1, "b");
    Player copy = players_->PlayersList[1];
    // The copy has equal values but isn't an element of the list, so nothing is removed. Passing
    // the element itself by reference, as below, does remove it.
    players_->RemovePlayer(copy);
    EXPECT_EQ(players_->PlayersList.size(), 2u);
    players_->RemovePlayer(players_->PlayersList[1]);
    ASSERT_EQ(players_->PlayersList.size(), 1u);
    EXPECT_EQ(players_->PlayersList[0].PlayerControllerName, "a");
}

TEST_F(ExtrasPlayers, SceneFilesSetTheRosterFields) {
    WriteAsset("roster.json", R"({"objects":[{"name":"R","components":[{"class":"Players","MaxPlayersCount":3,
        "PlayerControllers":[{"Key":["Space"],"PlayerControllerName":"Solo"}],
        "PlayersList":[{"PlayerNumber":0,"PlayerControllerType":8,"PlayerControllerName":"Solo","PlayerColor":[1,0,0,1]}]}]}]})");
    engine::SceneLoader::LoadScene(world(), "roster.json");
    auto* loaded = world().Find("R")->GetComponent<Players>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->MaxPlayersCount, 3);
    ASSERT_EQ(loaded->PlayerControllers.size(), 1u);
    EXPECT_EQ(loaded->PlayerControllers[0].Key, std::vector<std::string>{"Space"});
    ASSERT_EQ(loaded->PlayersList.size(), 1u);
    EXPECT_EQ(loaded->PlayersList[0].PlayerColor, kRed);
    // Space belongs to the key set at index 0, which would join as type 8 + 0 = 8.
    Input::KeyDown("Space");
    Frames(1);
    EXPECT_EQ(loaded->PlayersList.size(), 1u);  // type 8 is already playing
}

}  // namespace
