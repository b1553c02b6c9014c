// OpenAL voices: one source per voice, one buffer per clip (made at the
// clip's first play and kept for the device's life; clips outlive it).
#include <AL/al.h>
#include <AL/alc.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>
#ifndef __EMSCRIPTEN__
#include <unistd.h>
#endif

#include "engine/audio/audio_device.h"
#include "engine/core/shared_library.h"

namespace engine {

namespace {

constexpr int kVoices = 32;

// While a device opens, the sound library and the system's sound layer under
// it print each backend they probe and why it failed straight to stderr
// (nine lines when the machine has no sound device). Those lines go to a
// scratch file instead; the library's own last complaint ("AL lib: ...") is
// kept as the reason for the one warning the sound module gives. The
// browser's audio prints nothing.
#ifndef __EMSCRIPTEN__
class HushedStderr {
public:
    HushedStderr() {
        std::fflush(stderr);
        scratch_ = std::tmpfile();
        saved_ = scratch_ ? ::dup(2) : -1;
        if (saved_ >= 0 && ::dup2(::fileno(scratch_), 2) < 0) {
            ::close(saved_);
            saved_ = -1;
        }
    }
    ~HushedStderr() {
        Restore();
        if (scratch_) std::fclose(scratch_);
    }
    HushedStderr(const HushedStderr&) = delete;
    HushedStderr& operator=(const HushedStderr&) = delete;

    // Puts stderr back and returns the library's last line ("" if none).
    std::string Restore() {
        std::string reason;
        if (saved_ < 0) return reason;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
        std::rewind(scratch_);
        char line[512];
        while (std::fgets(line, sizeof line, scratch_)) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            const auto at = l.find("AL lib: ");
            if (at == std::string::npos) continue;
            reason = l.substr(at + 8);
            // Its level, "(EE) " or "(WW) ", says nothing the warning doesn't.
            if (reason.size() > 5 && reason[0] == '(' && reason[3] == ')' && reason[4] == ' ') reason.erase(0, 5);
        }
        return reason;
    }

private:
    std::FILE* scratch_ = nullptr;
    int saved_ = -1;
};
#else
class HushedStderr {
public:
    std::string Restore() { return {}; }
};
#endif

// The entry points the device calls. On the desktop the sound library is
// opened at the first device, not linked: loading it (and the system's sound
// layer it pulls in) cost every run about 0.6 ms at exec, most of them
// headless runs that never open a device. The browser's OpenAL is linked.
#define CRUSH_OPENAL_ENTRY_POINTS(X)                                                                              \
    X(alBufferData) X(alDeleteBuffers) X(alDeleteSources) X(alGenBuffers) X(alGenSources) X(alGetError)         \
    X(alGetSourcei) X(alSource3f) X(alSourcePausev) X(alSourcePlay) X(alSourceStop) X(alSourceStopv)            \
    X(alSourcef) X(alSourcei) X(alcCloseDevice) X(alcCreateContext) X(alcDestroyContext)                        \
    X(alcMakeContextCurrent) X(alcOpenDevice)

struct OpenAlLibrary {
    CRUSH_OPENAL_ENTRY_POINTS(CRUSH_LIBRARY_POINTER)
};

#ifndef __EMSCRIPTEN__
// Opened once; a failure is kept, so each later device fails the same way
// without probing again.
using OpenAlLoad = LoadedLibrary<OpenAlLibrary>;

OpenAlLoad LoadOpenAl() {
    return LoadSharedLibrary<OpenAlLibrary>("the sound library", "libopenal.so.1",
                                            [](SharedLibrary& so, OpenAlLibrary& table) {
                                                CRUSH_OPENAL_ENTRY_POINTS(CRUSH_LIBRARY_RESOLVE)
                                            });
}

const OpenAlLibrary* OpenAl(std::string* error) {
    static const OpenAlLoad load = LoadOpenAl();
    if (!load.failure.empty()) {
        *error = load.failure;
        return nullptr;
    }
    return &load.library;
}
#else
const OpenAlLibrary* OpenAl(std::string*) {
    static const OpenAlLibrary library = [] {
        OpenAlLibrary l;
#define CRUSH_OPENAL_LINKED(name) l.name = &::name;
        CRUSH_OPENAL_ENTRY_POINTS(CRUSH_OPENAL_LINKED)
#undef CRUSH_OPENAL_LINKED
        return l;
    }();
    return &library;
}
#endif

class OpenAlDevice final : public AudioModule::Device {
public:
    explicit OpenAlDevice(const OpenAlLibrary& al) : al_(&al) {}
    ~OpenAlDevice() override {
        if (context_) {
            al_->alcMakeContextCurrent(context_);
            if (!sources_.empty()) {
                al_->alSourceStopv(static_cast<ALsizei>(sources_.size()), sources_.data());
                al_->alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
            }
            for (auto& [clip, buffer] : buffers_) al_->alDeleteBuffers(1, &buffer.id);
            if (!retired_.empty()) al_->alDeleteBuffers(static_cast<ALsizei>(retired_.size()), retired_.data());
            al_->alcMakeContextCurrent(nullptr);
            al_->alcDestroyContext(context_);
        }
        // Closing lets a file-writing device finish its file.
        if (device_) al_->alcCloseDevice(device_);
    }

    bool Open(std::string* error) {
        HushedStderr hushed;
        device_ = al_->alcOpenDevice(nullptr);
        if (device_) context_ = al_->alcCreateContext(device_, nullptr);
        const bool current = context_ && al_->alcMakeContextCurrent(context_);
        const std::string said = hushed.Restore();
        if (!device_ || !current) {
            *error = device_ ? "the sound device refused a context" : "no sound device";
            if (!said.empty()) *error += " (" + said + ")";
            return false;
        }
        al_->alGetError();
        sources_.resize(kVoices);
        al_->alGenSources(kVoices, sources_.data());
        if (al_->alGetError() != AL_NO_ERROR) {
            sources_.clear();
            *error = "the sound device has no voices";
            return false;
        }
        busy_.assign(kVoices, false);
        return true;
    }

    int Start(const AudioClip& clip, float gain, float pitch, bool loop) override {
        al_->alGetError();
        ALuint buffer = BufferOf(clip);
        if (!buffer) return -1;
        for (int i = 0; i < kVoices; ++i) {
            if (busy_[static_cast<size_t>(i)]) continue;
            ALuint s = sources_[static_cast<size_t>(i)];
            al_->alSourceStop(s);
            al_->alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
            al_->alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
            // Screen sounds: no position, no distance fall-off.
            al_->alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
            al_->alSource3f(s, AL_POSITION, 0, 0, 0);
            al_->alSourcef(s, AL_PITCH, pitch);
            al_->alSourcef(s, AL_GAIN, gain);
            al_->alSourcePlay(s);
            if (al_->alGetError() != AL_NO_ERROR) return -1;
            busy_[static_cast<size_t>(i)] = true;
            return i;
        }
        return -1;
    }

    void SetGain(int voice, float gain) override {
        if (Valid(voice)) al_->alSourcef(sources_[static_cast<size_t>(voice)], AL_GAIN, gain);
    }

    void Pause(bool paused) override {
        if (paused) {
            held_.clear();
            for (ALuint s : sources_) {
                ALint state = 0;
                al_->alGetSourcei(s, AL_SOURCE_STATE, &state);
                if (state == AL_PLAYING) held_.push_back(s);
            }
            if (!held_.empty()) al_->alSourcePausev(static_cast<ALsizei>(held_.size()), held_.data());
            return;
        }
        // A voice stopped while held stays stopped (playing it would start it over).
        for (ALuint s : held_) {
            ALint state = 0;
            al_->alGetSourcei(s, AL_SOURCE_STATE, &state);
            if (state == AL_PAUSED) al_->alSourcePlay(s);
        }
        held_.clear();
    }
    void Stop(int voice) override {
        if (!Valid(voice)) return;
        al_->alSourceStop(sources_[static_cast<size_t>(voice)]);
        busy_[static_cast<size_t>(voice)] = false;
    }

    int capacity() const override { return static_cast<int>(sources_.size()); }

private:
    // Checks the range only, not whether the voice is taken.
    bool Valid(int voice) const { return voice >= 0 && voice < static_cast<int>(sources_.size()); }

    ALuint BufferOf(const AudioClip& clip) {
        auto it = buffers_.find(&clip);
        if (it != buffers_.end()) {
            // Another clip at the address of a dropped one: its own buffer.
            if (it->second.frames == clip.frames() && it->second.rate == clip.sampleRate) return it->second.id;
            // The old one may still be playing; it goes with the device.
            retired_.push_back(it->second.id);
            buffers_.erase(it);
        }
        if (clip.samples.empty()) return 0;
        ALuint b = 0;
        al_->alGetError();
        al_->alGenBuffers(1, &b);
        al_->alBufferData(b, clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples.data(),
                     static_cast<ALsizei>(clip.samples.size() * sizeof(int16_t)), clip.sampleRate);
        if (al_->alGetError() != AL_NO_ERROR) {
            al_->alDeleteBuffers(1, &b);
            b = 0;
        }
        buffers_[&clip] = Buffer{b, clip.frames(), clip.sampleRate};
        return b;
    }

    const OpenAlLibrary* al_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::vector<ALuint> sources_;
    std::vector<bool> busy_;
    std::vector<ALuint> held_;  // the sources Pause(true) held
    struct Buffer {
        ALuint id;
        int64_t frames;
        int rate;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    std::vector<ALuint> retired_;
};

}  // namespace

std::unique_ptr<AudioModule::Device> OpenOpenAlDevice(std::string* error) {
    const OpenAlLibrary* al = OpenAl(error);
    if (!al) return nullptr;
    auto d = std::make_unique<OpenAlDevice>(*al);
    if (!d->Open(error)) return nullptr;
    return d;
}

}  // namespace engine

#undef CRUSH_OPENAL_ENTRY_POINTS
