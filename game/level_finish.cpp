#include "game/level_finish.h"

#include <charconv>
#include <string>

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

// Names looked up at a level's end, made once: one longer than a short
// string's room would take the heap at every look-up.
const std::string kCompleteTextName = scene_names::kLevelCompleteText;
const std::string kFailedTextName = scene_names::kLevelFailedText;
// Room for the result text of any level up to PlayerData::MaxLevel.
constexpr size_t kResultTextRoom = 32;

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

void LevelFinish::Start() {
    // Made while the scene loads, so that the level's end writes its text in
    // place. (The number's text, at most seven digits, needs no heap.)
    if (engine::GameObject* g = engine::Find(kCompleteTextName))
        if (auto* text = g->GetComponent<engine::ui::Text>()) text->text.reserve(kResultTextRoom);
}

void LevelFinish::OnInit() {
    GameSounds::Play(game->Fail ? &GameSounds::LevelLost : &GameSounds::LevelWon);
    if (game->Fail) {
        FindInScene(kCompleteTextName)->SetActive(false);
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
    FindInScene(kFailedTextName)->SetActive(false);
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, player->Level).ptr;
    FindComponentInScene<engine::ui::Text>(kCompleteTextName)->text.assign("LEVEL ").append(digits, end).append("\nCOMPLETE");
    ShowStars(game->Lives);
}

void LevelFinish::RestartGame() { Brastel::Bootstrap::GameRestart(0); }

void PlaneDestroyer::OnInit() {
    FindComponentInScene<TriggerListenerComponent>(scene_names::kFloor)->CollisionEnterEvent.Add(this, &PlaneDestroyer::DestroyIt);
}

void PlaneDestroyer::DestroyIt(engine::Transform* other) {
    if (other) engine::Destroy(other->gameObject());
}
