// The shared vocabulary of the framework: the game states and the three
// records every game system receives.
#pragma once

#include <memory>

#include "engine/core/assets.h"
#include "engine/core/reflection.h"
#include "engine/core/transform.h"

namespace Brastel {

// There is no value 0: it only stands for "no state yet" in the hub.
enum class EGamestate : int { Loading = 1, TapToStart = 2, Game = 3, Finish = 4 };

}  // namespace Brastel

ENGINE_ENUM(Brastel::EGamestate, {"Loading", 1}, {"TapToStart", 2}, {"Game", 3}, {"Finish", 4})

namespace Brastel {

// The run in progress; a fresh one per scene start, shared by reference with
// every system.
struct GameData {
    ENGINE_RECORD(GameData)
    bool Sitting = false;
    // The character; filled by the controls at initialisation when empty.
    engine::Ref<engine::Transform> Player;
    float PlatesSpeed = 0;
    // Distance the plates move per physics step (metres).
    float PlatesMaxSpeed = 0;
    bool CameraShaking = false;
    // Outcome, set just before the change to Finish: true = lost.
    bool Fail = false;
    int ObjectsDestroyed = 0;
    int ObjectsToWin = 0;
    // Share of the level done, 0..1.
    float progress = 0;
    int Lives = 3;
};

// The player's progress, persisted between launches under "saveKey".
struct PlayerData {
    ENGINE_RECORD(PlayerData)
    bool ConveyorGame = false;
    int Level = 0;
};

// Configuration asset for game-wide settings (none yet).
class GameConfig : public engine::Asset {
    ENGINE_OBJECT(GameConfig, engine::Asset)
};

}  // namespace Brastel
