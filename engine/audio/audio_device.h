// The device behind AudioModule: a fixed set of hardware voices that play
// clips. Internal to engine_audio.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_module.h"

namespace engine {

class AudioModule::Device {
public:
    virtual ~Device() = default;
    // Starts `clip` on a free voice; -1 when every voice is busy or the clip
    // can't be handed to the device.
    virtual int Start(const AudioClip& clip, float gain, float pitch, bool loop) = 0;
    virtual void SetGain(int voice, float gain) = 0;
    // Stops the voice and makes it free again.
    virtual void Stop(int voice) = 0;
    // Voices the device has.
    virtual int capacity() const = 0;
    // Holds every playing voice where it is (true), or plays the held ones
    // on from there (false).
    virtual void Pause(bool paused) = 0;
};

// The system's default OpenAL device; null with *error set when there is none.
std::unique_ptr<AudioModule::Device> OpenOpenAlDevice(std::string* error);

}  // namespace engine
