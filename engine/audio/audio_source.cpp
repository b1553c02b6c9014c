/*
 * Turns component events into calls on the sound module, found anew through the source's world
 * each time, and keeps only the id of the source's own voice, which the module may end by itself.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(AudioSource) {
    t.Field("clip", &AudioSource::clip);
    t.Field("volume", &AudioSource::volume);
    t.Field("pitch", &AudioSource::pitch);
    t.Field("pitchJitter", &AudioSource::pitchJitter);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Field("ducked", &AudioSource::ducked);
    t.Method("Play", &AudioSource::Play);
    t.Method("Stop", &AudioSource::Stop);
}

namespace {
// The sound module of the source's own scene, whichever engine is current;
// none for a source on a template.
AudioModule* SoundOf(const AudioSource& source) {
    const GameObject* g = source.gameObject();
    const World* w = g ? g->world() : nullptr;
    return w ? w->engine().GetModule<AudioModule>() : nullptr;
}
}  // namespace

AudioSource::~AudioSource() {
    // Voices are matched by owner pointer, so none keeps this address; one-shots carry a null
    // owner and play on.
    if (AudioModule* m = SoundOf(*this)) m->StopAllOf(this);
}

void AudioSource::Play() {
    AudioModule* m = SoundOf(*this);
    if (!m) return;
    // The old voice goes first, or the source would sound twice; a null or empty clip then yields
    // id 0, which isPlaying() reports as false.
    if (voice_) m->Stop(voice_);
    voice_ = m->Play(clip, volume, pitch, loop, ducked, this);
}

void AudioSource::Stop() {
    if (AudioModule* m = SoundOf(*this); m && voice_) m->Stop(voice_);
    voice_ = 0;
}

bool AudioSource::isPlaying() const {
    AudioModule* m = SoundOf(*this);
    return m && m->IsPlaying(voice_);
}

void AudioSource::PlayOneShot(AudioClip* c, float volumeScale) {
    // The returned id is dropped, so Stop() can't reach a one-shot; volume 0.5 at scale 0.5
    // requests 0.25.
    if (AudioModule* m = SoundOf(*this)) m->PlayOneShot(c, volume * volumeScale, pitch, pitchJitter);
}

void AudioSource::Start() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
