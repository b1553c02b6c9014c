/*
 * Registers the records' fields by name for reflection and keeps PlayerData's level within 0 to
 * MaxLevel.
 */
#include "framework/records.h"

#include "framework/game_system.h"
#include "engine/core/reflection.h"

namespace Brastel {

ENGINE_REGISTER(GameData) {
    t.Field("Sitting", &GameData::Sitting);
    t.Field("Player", &GameData::Player);
    t.Field("PlatesSpeed", &GameData::PlatesSpeed);
    t.Field("PlatesMaxSpeed", &GameData::PlatesMaxSpeed);
    t.Field("WearPace", &GameData::WearPace);
    t.Field("CameraShaking", &GameData::CameraShaking);
    t.Field("Fail", &GameData::Fail);
    t.Field("ObjectsDestroyed", &GameData::ObjectsDestroyed);
    t.Field("ObjectsToWin", &GameData::ObjectsToWin);
    t.Field("progress", &GameData::progress);
    t.Field("Lives", &GameData::Lives);
}

// Saves use these names: after a rename, an old save's value counts as an unknown member and the
// field keeps its default.
ENGINE_REGISTER(PlayerData) {
    t.Field("ConveyorGame", &PlayerData::ConveyorGame);
    t.Field("Level", &PlayerData::Level);
}

// Both ends are playable: 0 and 1000000 return "", while -1 and 1000001 return the reason
// SaveExtension::Override puts in its warning.
std::string PlayerData::Unplayable() const {
    if (Level < 0 || Level > MaxLevel)
        return "\"Level\" " + std::to_string(Level) + " is not a level of the game (0 to " + std::to_string(MaxLevel) + ")";
    return "";
}

// 999999 becomes 1000000 and then stays, so advancing a playable record never makes one that
// Unplayable refuses.
void PlayerData::AdvanceLevel() {
    if (Level < MaxLevel) ++Level;
}

ENGINE_REGISTER(GameConfig) {}

ENGINE_REGISTER(GameSystem) {
    t.Field("player", &GameSystem::player, engine::Access::Protected);
    t.Field("config", &GameSystem::config, engine::Access::Protected);
    t.Field("game", &GameSystem::game, engine::Access::Protected);
}

}  // namespace Brastel
