// Records of the local player roster (players.h): one joined player, and one
// keyboard controller a player can join with.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/reflection_decl.h"

struct Player {
    ENGINE_RECORD(Player)

    // The roster's size when the player joined; never reassigned, so two
    // players can share a number after a removal.
    int PlayerNumber = 0;
    // 0..7: gamepad 1..8; 8 + k: keyboard controller k of the roster.
    int PlayerControllerType = 0;
    // "Joystick N" for gamepads, else the keyboard controller's name.
    std::string PlayerControllerName;
    engine::Color PlayerColor = engine::Color::Black();
};

struct PlayerController {
    ENGINE_RECORD(PlayerController)

    // Key names as engine::Input knows them ("Space", "A", "Left"...); any of
    // them going down makes a player join with this controller.
    std::vector<std::string> Key;
    std::string PlayerControllerName;
};
