// A scene component that plays sounds: its own clip (once or looping, e.g.
// the music) and one-shots of any clip.
//
//   {"class": "AudioSource", "clip": "sounds/music.ogg", "loop": true,
//    "playOnAwake": true, "ducked": true, "volume": 0.5}
//
// The source's own voice stops when the source is disabled or destroyed
// (a scene change); one-shots play to their end whatever becomes of the
// source. Without the sound module everything here does nothing.
#pragma once

#include <cstdint>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource final : public Component {
    ENGINE_OBJECT(AudioSource, Component)
public:
    // Not owned: clips are assets, alive until Assets::Clear.
    AudioClip* clip = nullptr;
    // Linear gain, 0..1.
    float volume = 1;
    // 1 plays as recorded; 2 an octave up.
    float pitch = 1;
    // One-shots of this source vary their pitch at random by up to this
    // fraction either way (0.08: ±8 %), so repeats don't sound the same.
    float pitchJitter = 0;
    bool loop = false;
    // Starts the clip when the component starts.
    bool playOnAwake = false;
    // Lowered while other sounds play (background music).
    bool ducked = false;

    ~AudioSource() override;

    // Starts the clip from its beginning on the source's voice.
    void Play();
    void Stop();
    bool isPlaying() const;
    // `c` once, at `volume` × volumeScale, with the source's pitch and jitter.
    void PlayOneShot(AudioClip* c, float volumeScale = 1);

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    uint32_t voice_ = 0;
};

}  // namespace engine
