#include "game/level_finish.h"

#include "engine/anim/animation.h"
#include "engine/core/analytics.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "framework/bootstrap.h"
#include "game/game_sounds.h"
#include "game/scene_contract.h"
#include "game/scene_lookup.h"
#include "game/trigger_listener_component.h"
#include "engine/core/reflection.h"

ENGINE_REGISTER(LevelFinish) { t.Method("RestartGame", &LevelFinish::RestartGame); }
ENGINE_REGISTER(PlaneDestroyer) { t.Method("DestroyIt", &PlaneDestroyer::DestroyIt); }

namespace {

// What an unearned star looks like: the same picture, dark and see-through.
constexpr engine::Color kUnearnedStar{0.32f, 0.26f, 0.38f, 0.55f};

// The win screen's stars, left to right: one lit per life left.
void ShowStars(int lives) {
    engine::GameObject* stars = engine::Find(scene_names::kStars);
    if (!stars) return;  // a finish screen without stars
    int k = 0;
    for (engine::Transform* star : stars->transform()->children()) {
        if (auto* image = star->gameObject()->GetComponent<engine::ui::Image>())
            if (k >= lives) image->color = kUnearnedStar;
        ++k;
    }
}

}  // namespace

void LevelFinish::OnInit() {
    GameSounds::Play(game->Fail ? &GameSounds::LevelLost : &GameSounds::LevelWon);
    if (game->Fail) {
        FindInScene(scene_names::kLevelCompleteText)->SetActive(false);
        engine::Analytics::ProgressionEvent(engine::ProgressionStatus::Fail, std::to_string(player->Level));
        return;
    }
    engine::Analytics::ProgressionEvent(engine::ProgressionStatus::Complete, std::to_string(player->Level));
    if (game->Player)
        if (auto* anim = game->Player->gameObject()->GetComponent<engine::Animation>()) anim->Play(scene_names::kWinClip);
    player->AdvanceLevel();
    // Written at once: a player who closes the game on the finish screen
    // has still won the level.
    Brastel::Bootstrap::SaveGame();
    FindInScene(scene_names::kLevelFailedText)->SetActive(false);
    FindComponentInScene<engine::ui::Text>(scene_names::kLevelCompleteText)->text =
        "LEVEL " + std::to_string(player->Level) + "\nCOMPLETE";
    ShowStars(game->Lives);
}

void LevelFinish::RestartGame() { Brastel::Bootstrap::GameRestart(0); }

void PlaneDestroyer::OnInit() {
    FindComponentInScene<TriggerListenerComponent>(scene_names::kFloor)->CollisionEnterEvent.Add(this, &PlaneDestroyer::DestroyIt);
}

void PlaneDestroyer::DestroyIt(engine::Transform* other) {
    if (other) engine::Destroy(other->gameObject());
}
