/*
 * Reports the start of a run and writes the variant, speed and target into the shared player and
 * game data. Systems that branch on player->ConveyorGame in their own OnInit, such as Cilinders,
 * need this one to run first.
 */
#include "game/game_settings.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/analytics.h"
#include "game/scene_contract.h"
#include "game/scene_lookup.h"
#include "engine/core/reflection.h"

ENGINE_REGISTER(GameSettings) { t.Field("ConveyorGame", &GameSettings::ConveyorGame); }

void GameSettings::OnInit() {
    engine::Analytics::Initialize();
    engine::Analytics::DesignEvent("game start");
    engine::Analytics::ProgressionEvent(engine::ProgressionStatus::Start, std::to_string(player->Level));
    // Level 10 gives 0.015; the cap of 0.025 is reached at level 30.
    game->PlatesSpeed = std::min(0.025f, static_cast<float>(player->Level) * 0.0005f + 0.01f);
    player->ConveyorGame = ConveyorGame;
    if (!player->ConveyorGame) {
        FindInScene(scene_names::kCameraShaker)->transform()->SetPosition({6.51f, 1.183f, 3.991f});
        FindInScene(scene_names::kCameraShaker)->transform()->SetRotation(engine::Quat::Euler(25.819f, -36.507f, 0.004f));
        FindInScene(scene_names::kCharacter)->transform()->SetPosition({6.067f, -0.07f, 4.827f});
    }
    // In 64 bits: no level number can overflow the product.
    game->ObjectsToWin = static_cast<int>(std::min<int64_t>(25, int64_t{player->Level} * 3 + 3));
}
