#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/audio/vorbis_decoder.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(AudioClip) {}

namespace {

uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The comment packet: type 3, "vorbis", the vendor text, the number of
// comments, each comment (a text: a 32-bit length, then its bytes). Another
// packet type is the decoder's to refuse before it reads any length.
bool CommentLengthsFit(const std::vector<unsigned char>& packet) {
    if (packet.size() < 7 || packet[0] != 3 || std::memcmp(&packet[1], "vorbis", 6) != 0) return true;
    size_t p = 7;
    auto text = [&]() {
        if (packet.size() - p < 4) return false;
        const uint32_t n = Le32(&packet[p]);
        p += 4;
        if (n > packet.size() - p) return false;
        p += n;
        return true;
    };
    if (!text() || packet.size() - p < 4) return false;
    const uint32_t count = Le32(&packet[p]);
    p += 4;
    if (count > (packet.size() - p) / 4) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!text()) return false;
    return true;
}

// Whether the stream's comment packet is whole and its lengths fit in it.
// The decoder trusts those lengths (an allocation of a length it was given,
// then a write at that index), so they are checked here first. The packet is
// found as the decoder finds it: from the first segment of the second page,
// through continued pages, to the first segment shorter than 255 bytes.
bool CommentHeaderFits(const std::vector<unsigned char>& ogg) {
    std::vector<unsigned char> packet;
    for (size_t at = 0, page = 0;; ++page) {
        if (at + 27 > ogg.size() || std::memcmp(&ogg[at], "OggS", 4) != 0) return false;
        const size_t table = at + 27, segments = ogg[at + 26];
        size_t data = table + segments;
        if (data > ogg.size()) return false;
        for (size_t i = 0; i < segments; ++i) {
            const size_t n = ogg[table + i];
            if (data + n > ogg.size()) return false;
            if (page > 0) {
                packet.insert(packet.end(), ogg.begin() + static_cast<std::ptrdiff_t>(data),
                              ogg.begin() + static_cast<std::ptrdiff_t>(data + n));
                if (n < 255) return CommentLengthsFit(packet);
            }
            data += n;
        }
        at = data;
    }
}

}  // namespace

std::unique_ptr<AudioClip> AudioClip::Decode(const std::vector<unsigned char>& ogg, const std::string& path) {
    if (ogg.empty()) throw LoadError(path + ": empty file, expected an OGG Vorbis stream");
    if (ogg.size() > kSoundFileLimit)
        throw LoadError(path + ": " + std::to_string(ogg.size()) + " bytes, over the limit of " +
                        std::to_string(kSoundFileLimit) + " bytes for a sound");
    if (!CommentHeaderFits(ogg)) throw LoadError(path + ": not an OGG Vorbis stream (a malformed comment header)");
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    // Left unset: the decoder sets what it takes, and a setup takes far less
    // than the whole arena, whose untouched pages then cost nothing.
    const std::unique_ptr<unsigned char[]> arena(new unsigned char[kSoundSetupBytes]);
    const int frames = crush_vorbis_decode(ogg.data(), static_cast<int>(ogg.size()), arena.get(),
                                           static_cast<int>(kSoundSetupBytes), kSoundSecondsLimit,
                                           &channels, &rate, &pcm);
    std::unique_ptr<short, decltype(&std::free)> owned(pcm, &std::free);
    switch (frames) {
        case CRUSH_VORBIS_NOT_A_STREAM:
            throw LoadError(path + ": not an OGG Vorbis stream (the decoder refused it)");
        case CRUSH_VORBIS_TOO_COMPLEX:
            throw LoadError(path + ": the stream's setup needs more than " + std::to_string(kSoundSetupBytes) +
                            " bytes to decode");
        case CRUSH_VORBIS_UNSUPPORTED:
            if (channels < 1 || channels > 2)
                throw LoadError(path + ": " + std::to_string(channels) + " channels; only mono and stereo sounds are played");
            throw LoadError(path + ": a sample rate of " + std::to_string(rate) + " Hz; from 1 to " +
                            std::to_string(CRUSH_VORBIS_MAX_RATE) + " Hz are played");
        case CRUSH_VORBIS_TOO_LONG:
            throw LoadError(path + ": the sound is longer than " + std::to_string(kSoundSecondsLimit) + " seconds");
        case CRUSH_VORBIS_OUT_OF_MEMORY: throw LoadError(path + ": not enough memory to decode the sound");
        default: break;
    }
    if (frames <= 0 || !pcm) throw LoadError(path + ": the stream holds no samples");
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
        return AudioClip::Decode(Assets::ReadBytes(path, kSoundFileLimit), path);
    });
    return true;
}();

}  // namespace

}  // namespace engine
