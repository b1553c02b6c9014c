#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cstdlib>

#include "engine/audio/vorbis_decoder.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(AudioClip) {}

std::unique_ptr<AudioClip> AudioClip::Decode(const std::vector<unsigned char>& ogg, const std::string& path) {
    if (ogg.empty()) throw LoadError(path + ": empty file, expected an OGG Vorbis stream");
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    int frames = stb_vorbis_decode_memory(ogg.data(), static_cast<int>(ogg.size()), &channels, &rate, &pcm);
    std::unique_ptr<short, decltype(&std::free)> owned(pcm, &std::free);
    if (frames < 0 || !pcm) throw LoadError(path + ": not an OGG Vorbis stream (the decoder refused it)");
    if (channels < 1 || channels > 2)
        throw LoadError(path + ": " + std::to_string(channels) + " channels; only mono and stereo sounds are played");
    if (frames == 0 || rate <= 0) throw LoadError(path + ": the stream holds no samples");
    auto clip = std::make_unique<AudioClip>();
    clip->channels = channels;
    clip->sampleRate = rate;
    clip->samples.assign(pcm, pcm + static_cast<size_t>(frames) * static_cast<size_t>(channels));
    int largest = 0;
    for (int16_t s : clip->samples) largest = std::max(largest, std::abs(static_cast<int>(s)));
    clip->peak = static_cast<float>(largest) / 32768.0f;
    return clip;
}

namespace {

const bool registered = [] {
    Assets::RegisterLoader(".ogg", [](const std::string& path, const TypeInfo&) -> std::unique_ptr<Object> {
        return AudioClip::Decode(Assets::ReadBytes(path), path);
    });
    return true;
}();

}  // namespace

}  // namespace engine
