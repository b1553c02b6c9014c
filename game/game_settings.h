// Prepares each run: reports the start to analytics, chooses the variant,
// derives speed and target from the level, and places the rig and the
// character for the cylinder variant.
#pragma once

#include "framework/game_system.h"

class GameSettings : public Brastel::GameSystem, public Brastel::IIniting {
    ENGINE_OBJECT(GameSettings, Brastel::GameSystem)
public:
    // true: the conveyor of plates; false: the rotating cylinders.
    bool ConveyorGame = true;

    void OnInit() override;
};
