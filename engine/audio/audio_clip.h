// A sound: an OGG Vorbis file under the asset root, decoded whole at load,
// or at its first use by a sound device while Assets::DecodeAtFirstUse is on
// (a run that neither shows nor sounds anything) when its comment header
// names its peak.
//
// Files ending in ".ogg" load as AudioClip through the asset layer (cached by
// path, alive until Assets::Clear), so scene files name them like any asset:
//   {"class": "AudioSource", "clip": "sounds/music.ogg"}
// A file that is not a usable stream is a LoadError naming the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/assets.h"

namespace engine {

// Largest sound read: the file in bytes, and the sound in seconds (decoded
// whole, 180 s of 48 kHz stereo is 33 MiB). The stream's setup (its
// codebooks) lives in a fixed arena of kSoundSetupBytes; one that needs
// more is refused.
inline constexpr uint64_t kSoundFileLimit = 16 * kMiB;
inline constexpr int kSoundSecondsLimit = 180;
inline constexpr size_t kSoundSetupBytes = 1024 * 1024;

class AudioClip final : public Asset {
    ENGINE_OBJECT(AudioClip, Asset)
public:
    // 1 (mono) or 2 (stereo).
    int channels = 1;
    // Sample frames per second.
    int sampleRate = 44100;
    // Interleaved 16-bit samples, channels per frame; empty while they wait
    // to be decoded (waiting()).
    std::vector<int16_t> samples;
    // The largest sample's magnitude as a fraction of full scale (0..1), what
    // the mix ceiling counts a voice of this clip as: the file's
    // REPLAYGAIN_TRACK_PEAK comment when it has one, else the samples'.
    float peak = 0;

    // Sample frames: the samples', or while they wait the stream's own count
    // (its last page's granule position).
    int64_t frames() const {
        if (waiting()) return waitingFrames_;
        return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0;
    }
    // Seconds at pitch 1.
    float length() const { return sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate) : 0; }

    // Whether the samples are still to be decoded (a clip made by Open).
    bool waiting() const { return !encoded_.empty(); }
    // Decodes the samples of a waiting clip (nothing for another). Throws
    // LoadError as Decode does, naming assetPath; the clip then stays
    // waiting.
    void DecodeSamples();

    // Decodes OGG Vorbis bytes; `path` names the data in the error. Throws
    // LoadError when the bytes are not a mono or stereo stream with samples,
    // or are past the limits above.
    static std::unique_ptr<AudioClip> Decode(const std::vector<unsigned char>& ogg, const std::string& path);
    // The same without decoding when the stream's comments name its peak:
    // the checks that cost nothing (the limits above, the headers' shape, the
    // channels and rate, the length from the last page) and the bytes kept
    // for DecodeSamples, whose decoder finds any other fault. A stream that
    // names no peak is decoded now.
    static std::unique_ptr<AudioClip> Open(std::vector<unsigned char> ogg, const std::string& path);

private:
    std::vector<unsigned char> encoded_;
    int64_t waitingFrames_ = 0;
};

}  // namespace engine
