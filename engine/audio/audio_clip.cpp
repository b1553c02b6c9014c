#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/audio/vorbis_decoder.h"
#include "engine/core/json_quick.h"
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

// The stream's comment packet, found as the decoder finds it: from the first
// segment of the second page, through continued pages, to the first segment
// shorter than 255 bytes. False when the pages end first.
bool CommentPacket(const std::vector<unsigned char>& ogg, std::vector<unsigned char>& packet) {
    packet.clear();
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
                if (n < 255) return true;
            }
            data += n;
        }
        at = data;
    }
}

// The peak a comment packet whose lengths fit names (REPLAYGAIN_TRACK_PEAK,
// the key in any case, a fraction of full scale from 0 to 1), or -1.
float DeclaredPeak(const std::vector<unsigned char>& packet) {
    if (packet.size() < 7 || packet[0] != 3 || std::memcmp(&packet[1], "vorbis", 6) != 0) return -1;
    static constexpr std::string_view kKey = "REPLAYGAIN_TRACK_PEAK=";
    size_t p = 7;
    p += 4 + Le32(&packet[p]);
    const uint32_t count = Le32(&packet[p]);
    p += 4;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t n = Le32(&packet[p]);
        const char* text = reinterpret_cast<const char*>(&packet[p + 4]);
        p += 4 + n;
        if (n <= kKey.size()) continue;
        bool named = true;
        for (size_t k = 0; k < kKey.size() && named; ++k)
            named = std::toupper(static_cast<unsigned char>(text[k])) == kKey[k];
        if (!named) continue;
        double v = -1;
        if (json_quick::ReadDecimal(std::string_view(text + kKey.size(), n - kKey.size()), v) && v >= 0 && v <= 1)
            return static_cast<float>(v);
    }
    return -1;
}

// The checks every sound gets before its decoder sees it; its comment packet.
std::vector<unsigned char> CheckedComments(const std::vector<unsigned char>& ogg, const std::string& path) {
    if (ogg.empty()) throw LoadError(path + ": empty file, expected an OGG Vorbis stream");
    if (ogg.size() > kSoundFileLimit)
        throw LoadError(path + ": " + std::to_string(ogg.size()) + " bytes, over the limit of " +
                        std::to_string(kSoundFileLimit) + " bytes for a sound");
    std::vector<unsigned char> packet;
    // The decoder trusts the comment packet's lengths (an allocation of a
    // length it was given, then a write at that index), so they are checked
    // here first.
    if (!CommentPacket(ogg, packet) || !CommentLengthsFit(packet))
        throw LoadError(path + ": not an OGG Vorbis stream (a malformed comment header)");
    return packet;
}

void CheckChannelsAndRate(int channels, int64_t rate, const std::string& path) {
    if (channels < 1 || channels > 2)
        throw LoadError(path + ": " + std::to_string(channels) + " channels; only mono and stereo sounds are played");
    if (rate < 1 || rate > CRUSH_VORBIS_MAX_RATE)
        throw LoadError(path + ": a sample rate of " + std::to_string(rate) + " Hz; from 1 to " +
                        std::to_string(CRUSH_VORBIS_MAX_RATE) + " Hz are played");
}

void CheckFrames(int64_t frames, int rate, const std::string& path) {
    if (frames <= 0) throw LoadError(path + ": the stream holds no samples");
    if (frames > static_cast<int64_t>(kSoundSecondsLimit) * rate)
        throw LoadError(path + ": the sound is longer than " + std::to_string(kSoundSecondsLimit) + " seconds");
}

// The granule position of the stream's last page that has one (the count of
// sample frames the stream holds), or -1.
int64_t LastGranule(const std::vector<unsigned char>& ogg) {
    int64_t last = -1;
    for (size_t at = 0; at + 27 <= ogg.size() && std::memcmp(&ogg[at], "OggS", 4) == 0;) {
        const uint64_t granule = uint64_t(Le32(&ogg[at + 6])) | uint64_t(Le32(&ogg[at + 10])) << 32;
        if (granule != ~uint64_t{0}) last = static_cast<int64_t>(granule);
        const size_t table = at + 27, segments = ogg[at + 26];
        size_t next = table + segments;
        if (next > ogg.size()) break;
        for (size_t i = 0; i < segments; ++i) next += ogg[table + i];
        at = next;
    }
    return last;
}

}  // namespace

std::unique_ptr<AudioClip> AudioClip::Decode(const std::vector<unsigned char>& ogg, const std::string& path) {
    const float declared = DeclaredPeak(CheckedComments(ogg, path));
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
        case CRUSH_VORBIS_UNSUPPORTED: CheckChannelsAndRate(channels, rate, path); break;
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
    if (declared >= 0) {
        clip->peak = declared;
    } else {
        int largest = 0;
        for (int16_t s : clip->samples) largest = std::max(largest, std::abs(static_cast<int>(s)));
        clip->peak = static_cast<float>(largest) / 32768.0f;
    }
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::Open(std::vector<unsigned char> ogg, const std::string& path) {
    const float declared = DeclaredPeak(CheckedComments(ogg, path));
    if (declared < 0) return Decode(ogg, path);
    // The identification header: the first page's first packet, of 30 bytes
    // ("\x01vorbis", the version, channels, rate...).
    if (ogg.size() < 28 || ogg[26] < 1 || ogg[27] < 30 || ogg.size() < 28u + ogg[26] + 30u)
        throw LoadError(path + ": not an OGG Vorbis stream (the decoder refused it)");
    const unsigned char* ident = &ogg[27 + ogg[26]];
    if (ident[0] != 1 || std::memcmp(ident + 1, "vorbis", 6) != 0 || Le32(ident + 7) != 0)
        throw LoadError(path + ": not an OGG Vorbis stream (the decoder refused it)");
    const int channels = ident[11];
    const int64_t rate = Le32(ident + 12);
    CheckChannelsAndRate(channels, rate, path);
    const int64_t frames = LastGranule(ogg);
    CheckFrames(frames, static_cast<int>(rate), path);
    auto clip = std::make_unique<AudioClip>();
    clip->channels = channels;
    clip->sampleRate = static_cast<int>(rate);
    clip->peak = declared;
    clip->waitingFrames_ = frames;
    clip->encoded_ = std::move(ogg);
    return clip;
}

void AudioClip::DecodeSamples() {
    if (!waiting()) return;
    std::unique_ptr<AudioClip> decoded = Decode(encoded_, assetPath);
    samples = std::move(decoded->samples);
    encoded_ = {};
}

namespace {

const bool registered = [] {
    Assets::RegisterLoader(".ogg", [](const std::string& path, const TypeInfo&) -> std::unique_ptr<Object> {
        std::vector<unsigned char> bytes = Assets::ReadBytes(path, kSoundFileLimit);
        // Nothing will sound: only what a voice needs to keep time is read.
        if (Assets::decodesAtFirstUse()) return AudioClip::Open(std::move(bytes), path);
        return AudioClip::Decode(bytes, path);
    });
    return true;
}();

}  // namespace

}  // namespace engine
