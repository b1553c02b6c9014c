/*
 * Polls gamepads and keyboard controllers and turns whatever fires into roster entries. AddPlayer
 * stores the new record first and then lets PlayerColorChange pick its colour, and that is also
 * where the message for a join is sent. Both removals send it themselves.
 */
#include "extras/players.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/reflection.h"

using engine::Input;

ENGINE_REGISTER(Player) {
    t.Field("PlayerNumber", &Player::PlayerNumber);
    t.Field("PlayerControllerType", &Player::PlayerControllerType);
    t.Field("PlayerControllerName", &Player::PlayerControllerName);
    t.Field("PlayerColor", &Player::PlayerColor);
}

ENGINE_REGISTER(PlayerController) {
    t.Field("Key", &PlayerController::Key);
    t.Field("PlayerControllerName", &PlayerController::PlayerControllerName);
}

ENGINE_REGISTER(Players) {
    t.Field("PlayersList", &Players::PlayersList);
    t.Field("PlayerControllers", &Players::PlayerControllers);
    t.Field("MaxPlayersCount", &Players::MaxPlayersCount);
}

namespace {
// Types below this are gamepads, so keyboard controller 2 becomes type 10.
constexpr int kFirstKeyboardType = 8;
constexpr float kAxisDeadZone = 0.2f;
}  // namespace

// The engine's gamepad names, in the order the roster tests them: the axes,
// then the buttons.
bool Players::GamepadFired(int pad) const {
    // A stick held past the dead zone, in either direction, fires on every poll; the type check in
    // AddPlayer keeps that to one join.
    for (const char* axis : engine::kGamepadAxes)
        if (std::fabs(Input::GetAxis(engine::GamepadInputName(axis, pad))) > kAxisDeadZone) return true;
    for (const char* button : engine::kGamepadButtons)
        if (Input::GetButtonDown(engine::GamepadInputName(button, pad))) return true;
    return false;
}

void Players::Update() {
    for (int pad = 1; pad <= engine::kMaxGamepads; ++pad)
        if (GamepadFired(pad)) AddPlayer(pad - 1, "Joystick " + std::to_string(pad));
    // Every key is polled; AddPlayer refuses a second player of one type.
    for (size_t k = 0; k < PlayerControllers.size(); ++k)
        for (size_t i = 0; i < PlayerControllers[k].Key.size(); ++i)
            if (Input::GetKeyDown(PlayerControllers[k].Key[i]))
                AddPlayer(kFirstKeyboardType + static_cast<int>(k), PlayerControllers[k].PlayerControllerName);
}

void Players::AddPlayer(int PlayerControllerType, std::string PlayerControllerName) {
    // The signed comparison means a zero or negative limit admits nobody.
    if (static_cast<int>(PlayersList.size()) >= MaxPlayersCount) return;
    for (const Player& p : PlayersList)
        if (p.PlayerControllerType == PlayerControllerType) return;
    Player joined;
    joined.PlayerNumber = static_cast<int>(PlayersList.size());
    joined.PlayerControllerType = PlayerControllerType;
    joined.PlayerControllerName = std::move(PlayerControllerName);
    joined.PlayerColor = engine::Color::Black();
    PlayersList.push_back(std::move(joined));
    // Pass the stored element, not a local copy, or the chosen colour would never reach the
    // roster.
    PlayerColorChange(PlayersList.back());
}

// A listed player's own colour counts as taken too, so a colour change can't hand back the one it
// has.
bool Players::ColorFree(const engine::Color& c) const {
    for (const Player& p : PlayersList)
        if (p.PlayerColor == c) return false;
    return true;
}

void Players::PlayerColorChange(Player& CurrentPlayer) {
    const size_t count = AllColors.size();
    size_t start = 0;
    for (size_t i = 0; i < count; ++i)
        if (AllColors[i] == CurrentPlayer.PlayerColor) {
            // Black is last, so a new player starts at red: with red and orange held, it gets
            // yellow. A green player starts at green, finds it taken by itself and tries cyan
            // next.
            start = i == count - 1 ? 0 : i;
            break;
        }
    // From the start to the end, then once more from the top.
    for (size_t from : {start, size_t{0}})
        for (size_t i = from; i < count; ++i)
            if (ColorFree(AllColors[i])) {
                CurrentPlayer.PlayerColor = AllColors[i];
                Notify();
                return;
            }
}

void Players::RemovePlayer(int PlayerNumber) {
    for (auto it = PlayersList.begin(); it != PlayersList.end(); ++it)
        if (it->PlayerNumber == PlayerNumber) {
            // Erasing invalidates the iterator, so the loop must end here.
            PlayersList.erase(it);
            break;
        }
    Notify();
}

void Players::RemovePlayer(const Player& player) {
    for (auto it = PlayersList.begin(); it != PlayersList.end(); ++it)
        if (&*it == &player) {
            // The parameter refers into the list, so after this it no longer names the removed
            // player and must not be read.
            PlayersList.erase(it);
            break;
        }
    Notify();
}

void Players::Notify() {
    // Without an owning object the roster still changes, but no message goes out.
    if (gameObject()) gameObject()->SendMessage("UpdatePlayersList");
}
