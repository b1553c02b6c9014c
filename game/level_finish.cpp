#include "game/level_finish.h"

#include "engine/anim/animation.h"
#include "engine/core/analytics.h"
#include "engine/ui/text.h"
#include "framework/bootstrap.h"
#include "game/scene_lookup.h"
#include "game/trigger_listener_component.h"

ENGINE_REGISTER(LevelFinish) { t.Method("RestartGame", &LevelFinish::RestartGame); }
ENGINE_REGISTER(PlaneDestroyer) { t.Method("DestroyIt", &PlaneDestroyer::DestroyIt); }

void LevelFinish::OnInit() {
    if (game->Fail) {
        FindInScene("LevelCompleteText")->SetActive(false);
        engine::Analytics::ProgressionEvent(engine::ProgressionStatus::Fail, std::to_string(player->Level));
        return;
    }
    engine::Analytics::ProgressionEvent(engine::ProgressionStatus::Complete, std::to_string(player->Level));
    if (game->Player)
        if (auto* anim = game->Player->gameObject()->GetComponent<engine::Animation>()) anim->Play("Twerk");
    player->AdvanceLevel();
    FindInScene("LevelFailedText")->SetActive(false);
    FindComponentInScene<engine::ui::Text>("LevelCompleteText")->text =
        "LEVEL " + std::to_string(player->Level) + "\nCOMPLETE";
}

void LevelFinish::RestartGame() { Brastel::Bootstrap::GameRestart(0); }

void PlaneDestroyer::OnInit() {
    FindComponentInScene<TriggerListenerComponent>("Floor")->CollisionEnterEvent.Add(this, &PlaneDestroyer::DestroyIt);
}

void PlaneDestroyer::DestroyIt(engine::Transform* other) {
    if (other) engine::Destroy(other->gameObject());
}
