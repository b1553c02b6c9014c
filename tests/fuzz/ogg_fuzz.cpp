// A sound file (OGG Vorbis), decoded whole as a clip is at load: mono or
// stereo samples within the length limit, or the one LoadError naming the
// file on one line. Refused streams leave nothing allocated behind.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "fuzz_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = "sound.ogg";
    const std::vector<unsigned char> bytes(data, data + size);
    std::unique_ptr<engine::AudioClip> clip;
    try {
        clip = engine::AudioClip::Decode(bytes, name);
    } catch (const engine::LoadError& e) {
        fuzz::ExpectFileError(e.what(), name);
        return 0;
    }
    if (clip->channels < 1 || clip->channels > 2) fuzz::Broken("a clip of " + std::to_string(clip->channels) + " channels", "");
    if (clip->sampleRate < 1 || clip->frames() < 1 ||
        clip->frames() > static_cast<int64_t>(engine::kSoundSecondsLimit) * clip->sampleRate)
        fuzz::Broken("a clip of " + std::to_string(clip->frames()) + " frames at " + std::to_string(clip->sampleRate) + " Hz", "");
    return 0;
}
