// A sound file (OGG Vorbis), decoded whole as a clip is at load, and opened
// as a run that sounds nothing opens it (its samples decoded later): mono or
// stereo samples within the length limit, or the one LoadError naming the
// file on one line. Refused streams leave nothing allocated behind.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "fuzz_contract.h"

namespace {
void CheckClip(const engine::AudioClip& clip) {
    if (clip.channels < 1 || clip.channels > 2) fuzz::Broken("a clip of " + std::to_string(clip.channels) + " channels", "");
    if (clip.sampleRate < 1 || clip.frames() < 1 ||
        clip.frames() > static_cast<int64_t>(engine::kSoundSecondsLimit) * clip.sampleRate)
        fuzz::Broken("a clip of " + std::to_string(clip.frames()) + " frames at " + std::to_string(clip.sampleRate) + " Hz", "");
    if (!(clip.peak >= 0 && clip.peak <= 1)) fuzz::Broken("a clip whose peak is " + std::to_string(clip.peak), "");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = "sound.ogg";
    const std::vector<unsigned char> bytes(data, data + size);
    try {
        CheckClip(*engine::AudioClip::Decode(bytes, name));
    } catch (const engine::LoadError& e) {
        fuzz::ExpectFileError(e.what(), name);
    }
    std::unique_ptr<engine::AudioClip> opened;
    try {
        opened = engine::AudioClip::Open(bytes, name);
        CheckClip(*opened);
        opened->assetPath = name;
        opened->DecodeSamples();
        CheckClip(*opened);
    } catch (const engine::LoadError& e) {
        fuzz::ExpectFileError(e.what(), name);
    }
    return 0;
}
