/*
 * Plays one-shot clips through a static pointer to the scene's cue sheet, which Awake sets and
 * OnDestroy clears, so callers need no reference to it. Without a sheet, a clip or an audio
 * module, Play does nothing.
 */
#include "game/game_sounds.h"

#include "engine/audio/audio_module.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/core/reflection.h"

ENGINE_REGISTER(GameSounds) {
    t.Field("SitDown", &GameSounds::SitDown);
    t.Field("StandUp", &GameSounds::StandUp);
    t.Field("GoodCrush", &GameSounds::GoodCrush);
    t.Field("BombCrush", &GameSounds::BombCrush);
    t.Field("LifeLost", &GameSounds::LifeLost);
    t.Field("Spikes", &GameSounds::Spikes);
    t.Field("LevelWon", &GameSounds::LevelWon);
    t.Field("LevelLost", &GameSounds::LevelLost);
    t.Field("Tap", &GameSounds::Tap);
    t.Field("Volume", &GameSounds::Volume);
    t.Field("CrushPitchJitter", &GameSounds::CrushPitchJitter);
}

namespace {
// The scene's cue sheet; one scene at a time.
GameSounds* current = nullptr;
}  // namespace

void GameSounds::Play(Cue cue, float jitter) {
    if (!current || !cue) return;
    engine::AudioModule* m = engine::AudioModule::Current();
    if (!m) return;
    if (engine::AudioClip* clip = current->*cue) m->PlayOneShot(clip, current->Volume, 1, jitter);
}

void GameSounds::PlayGoodCrush() {
    if (current) Play(&GameSounds::GoodCrush, current->CrushPitchJitter);
}

void GameSounds::Awake() { current = this; }

// Reaches only the buttons that exist now; one created later makes no tap sound.
void GameSounds::Start() {
    for (engine::ui::Button* b : gameObject()->world()->Components<engine::ui::Button>())
        b->clicked.Add(this, &GameSounds::OnButton);
}

void GameSounds::OnDestroy() {
    // Unsubscribes so that no remaining button calls into a destroyed object.
    for (engine::ui::Button* b : gameObject()->world()->Components<engine::ui::Button>())
        b->clicked.Remove(this, &GameSounds::OnButton);
    // If another instance has since woken and taken over, its registration must survive the end of
    // this one.
    if (current == this) current = nullptr;
}

void GameSounds::OnButton() { Play(&GameSounds::Tap); }
