// The shared vocabulary of the framework: the game states and the three
// records every game system receives.
#pragma once

#include <memory>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/reflection_decl.h"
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
    // How fast whatever she sits on wears, as a multiple of the controls'
    // ButtPower: the belt's speed over its speed at the first level, so an
    // object takes the same wear over the stretch it spends under her seat
    // at every level. 1 when nothing moves past her.
    float WearPace = 1;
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

    // The highest level number the game counts to (a won level past it stays
    // there). Far beyond any real play, and low enough that no level-derived
    // value can overflow.
    static constexpr int MaxLevel = 1000000;
    // Why the game can't play this record ("" when it can). A stored record
    // that fails this is treated like unreadable text.
    std::string Unplayable() const;
    // Level + 1, held at MaxLevel.
    void AdvanceLevel();
};

// Configuration asset for game-wide settings (none yet).
class GameConfig : public engine::Asset {
    ENGINE_OBJECT(GameConfig, engine::Asset)
};

}  // namespace Brastel
