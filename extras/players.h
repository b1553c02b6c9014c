// Players: a roster of local players on one screen.
//
// A gamepad joins when one of its sticks, pads or triggers moves past 0.2 or
// one of its face or shoulder buttons goes down; a keyboard controller joins
// when one of its keys goes down. Each player gets a colour no other player
// holds. After every change the roster sends the message "UpdatePlayersList"
// to the components of its own object (a roster display would listen).
//
// Gamepad inputs are read by name from engine::Input, the engine's gamepad
// names (engine::kGamepadAxes, engine::kGamepadButtons) followed by a space
// and the pad number 1..8, in this order: axes "DPadX ", "DPadY ",
// "TriggerL ", "TriggerR ", "RightStickX ", "RightStickY ", "LeftStickX ",
// "LeftStickY ", then buttons "ButtonA ", "ButtonB ", "ButtonX ", "ButtonY ",
// "LB ", "RB ". The platforms report a real pad under these names.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "extras/player.h"

class Players : public engine::Component {
    ENGINE_OBJECT(Players, engine::Component)
public:
    // The roster in joining order; it owns its players.
    std::vector<Player> PlayersList;
    std::vector<PlayerController> PlayerControllers;
    int MaxPlayersCount = 8;

    // Polls every gamepad, then every keyboard controller, and adds who joins.
    void Update() override;

    // Adds a player of this controller type with colour black, then gives it
    // the first free colour; nothing when the roster is full or the type is
    // already playing.
    void AddPlayer(int PlayerControllerType, std::string PlayerControllerName);
    // Moves the player to the next colour after its own that no player in the
    // roster holds, wrapping from black to red; it keeps its colour when none
    // is free. A colour not in the table (set by other code) is treated like a
    // new player's: the search starts at red.
    void PlayerColorChange(Player& CurrentPlayer);
    // Removes the first player with this number (if any), then sends the message.
    void RemovePlayer(int PlayerNumber);
    // Removes this very element of PlayersList (a copy of one matches
    // nothing), then sends the message.
    void RemovePlayer(const Player& player);

    // Red, orange, yellow, green, cyan, blue, violet, pink, white, black.
    const std::vector<engine::Color>& allColors() const { return AllColors; }

private:
    bool GamepadFired(int pad) const;
    bool ColorFree(const engine::Color& c) const;
    void Notify();

    std::vector<engine::Color> AllColors = {
        {1, 0, 0, 1},   {1, 0.415f, 0, 1}, {1, 235.0f / 255.0f, 4.0f / 255.0f, 1}, {0, 1, 0, 1},
        {0, 1, 1, 1},   {0, 0, 1, 1},      {0.47f, 0, 1, 1},                       {1, 0, 0.862f, 1},
        {1, 1, 1, 1},   {0, 0, 0, 1},
    };
};
