// The game's sound cues: one clip per moment of play, set in the scene on one
// object, played by the gameplay through Play. Every button of the scene taps.
//
//   {"class": "GameSounds", "GoodCrush": "sounds/crush_good.ogg", ...}
//
// A scene without it (or a cue without a clip) is simply silent. Playing a
// cue never changes the game: the sound module keeps its own time and random
// numbers.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

class GameSounds : public engine::Component {
    ENGINE_OBJECT(GameSounds, engine::Component)
public:
    // Clips are assets (not owned).
    engine::AudioClip* SitDown = nullptr;
    engine::AudioClip* StandUp = nullptr;
    engine::AudioClip* GoodCrush = nullptr;
    engine::AudioClip* BombCrush = nullptr;
    engine::AudioClip* LifeLost = nullptr;
    engine::AudioClip* Spikes = nullptr;
    engine::AudioClip* LevelWon = nullptr;
    engine::AudioClip* LevelLost = nullptr;
    engine::AudioClip* Tap = nullptr;
    // Effect volume, 0..1.
    float Volume = 1;
    // Random pitch spread of the good crush, a fraction either way, so a run
    // of them does not grate.
    float CrushPitchJitter = 0.08f;

    using Cue = engine::AudioClip* GameSounds::*;
    // Plays the cue of the scene's GameSounds; nothing when there is none.
    // `jitter`: random pitch spread, a fraction either way.
    static void Play(Cue cue, float jitter = 0);
    // The good crush, with its pitch spread.
    static void PlayGoodCrush();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnButton();
};
