#include "engine/audio/audio_module.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"

namespace engine {

namespace {
// A clip's samples for a device. A device that came after all to a run that
// read its clips for silence (Assets::DecodeAtFirstUse) gets them decoded
// now: the clip is the asset cache's own object, never a const one.
const AudioClip& SamplesForDevice(const AudioClip& clip) {
    if (clip.waiting()) const_cast<AudioClip&>(clip).DecodeSamples();
    return clip;
}
}  // namespace

ENGINE_MODULE(AudioModule);

namespace {

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string(v) != "0";
}

}  // namespace

AudioModule::AudioModule(Engine& engine) : Module(engine), engine_(&engine) {
    // The setting is read from this engine's preferences.
    EngineScope scope(engine);
    LoadMutedPreference();
    voices_.reserve(32);  // more than ever play at once: no growth in play
    // The record's memory is made here, before any frame: made at the first
    // sound, it held up the frame right after the voice had started, so a
    // recording heard that sound early against the frames.
    played_.reserve(kRecordLimit);
    spareTexts_.resize(kRecordLimit);
    for (std::string& t : spareTexts_) t.reserve(kRecordTextBytes);
}

AudioModule::~AudioModule() = default;

AudioModule* AudioModule::Install(Engine& engine) {
    if (auto* m = engine.GetModule<AudioModule>()) return m;
    return static_cast<AudioModule*>(engine.AddModule(std::make_unique<AudioModule>(engine)));
}

AudioModule* AudioModule::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetModule<AudioModule>() : nullptr;
}

bool AudioModule::Disabled() { return EnvSet("CRUSH_NO_AUDIO"); }

bool AudioModule::RecordingRequested() { return EnvSet("ALSOFT_CONF"); }

bool AudioModule::OpenDevice(const AudioDeviceOptions& options) {
    if (device_) return true;
    std::string why;
    try {
        device_ = OpenOpenAlDevice(&why);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!device_) {
        Log::Warning("sound is off: " + why);
        return false;
    }
    options_ = options;
    paceStart_ = std::chrono::steady_clock::now();
    pacedSeconds_ = 0;
    // One-shots that started before the device opened stay silent: a late
    // start would put them out of step with the frames that asked for them.
    // The music (a source's looping voice) starts from its beginning.
    for (Voice& v : voices_)
        if (v.loop && v.owner && v.clip && v.deviceVoice < 0)
            v.deviceVoice = device_->Start(SamplesForDevice(*v.clip), GainOf(v), v.pitch, true);
    return true;
}

bool AudioModule::hasDevice() const { return device_ != nullptr; }

void AudioModule::SetMasterVolume(float volume) {
    master_ = std::clamp(volume, 0.0f, 1.0f);
    ApplyMixCeiling(nullptr);
    if (device_)
        for (Voice& v : voices_)
            if (v.deviceVoice >= 0) device_->SetGain(v.deviceVoice, GainOf(v));
}

void AudioModule::SetMuted(bool muted) {
    muted_ = muted;
    Prefs::SetString(kMutedKey, muted ? "1" : "0");
    SetMasterVolume(master_);
}

void AudioModule::SetSuspended(bool suspended) {
    if (suspended == suspended_) return;
    suspended_ = suspended;
    if (device_) device_->Pause(suspended);
}

void AudioModule::LoadMutedPreference() {
    // Anything but "1" is taken as sound on: a damaged entry must not silence
    // the game for good.
    muted_ = Prefs::GetString(kMutedKey, "0") == "1";
}

void AudioModule::SceneUnloading() {
    bool was = muted_;
    LoadMutedPreference();
    if (was != muted_) SetMasterVolume(master_);
}

float AudioModule::GainBeforeCeiling(const Voice& v) const {
    if (muted_) return 0;
    return std::clamp(v.volume, 0.0f, 1.0f) * master_ * (v.ducked ? duck_ : 1.0f);
}

float AudioModule::GainOf(const Voice& v) const { return GainBeforeCeiling(v) * mixScale_; }

void AudioModule::ApplyMixCeiling(const Voice* starting) {
    float sum = starting ? GainBeforeCeiling(*starting) * starting->peak : 0;
    for (const Voice& v : voices_) sum += GainBeforeCeiling(v) * v.peak;
    float scale = sum > mixCeiling && sum > 0 ? mixCeiling / sum : 1.0f;
    if (scale == mixScale_) return;
    mixScale_ = scale;
    if (device_)
        for (const Voice& v : voices_)
            if (v.deviceVoice >= 0) device_->SetGain(v.deviceVoice, GainOf(v));
}

uint32_t AudioModule::PlayOneShot(const AudioClip* clip, float volume, float pitch, float jitter) {
    if (jitter > 0) {
        std::uniform_real_distribution<float> spread(-jitter, jitter);
        pitch *= 1 + spread(pitchRandom_);
    }
    return Start(clip, volume, pitch, false, false, nullptr);
}

uint32_t AudioModule::Play(const AudioClip* clip, float volume, float pitch, bool loop, bool ducked,
                           const AudioSource* owner) {
    return Start(clip, volume, pitch, loop, ducked, owner);
}

uint32_t AudioModule::Start(const AudioClip* clip, float volume, float pitch, bool loop, bool ducked,
                            const AudioSource* owner) {
    if (!clip || clip->frames() == 0) return 0;
    pitch = std::clamp(pitch, 0.25f, 4.0f);
    Voice v;
    v.id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    v.clip = clip;
    v.volume = volume;
    v.pitch = pitch;
    v.seconds = static_cast<double>(clip->length()) / pitch;
    v.loop = loop;
    v.ducked = ducked;
    v.owner = owner;
    v.peak = clip->peak;
    ApplyMixCeiling(&v);
    if (device_) {
        v.deviceVoice = device_->Start(SamplesForDevice(*clip), GainOf(v), pitch, loop);
        if (v.deviceVoice < 0) {
            // Every voice busy: the oldest one-shot makes room.
            auto oldest = std::find_if(voices_.begin(), voices_.end(),
                                       [](const Voice& o) { return !o.loop && o.deviceVoice >= 0; });
            if (oldest != voices_.end()) {
                device_->Stop(oldest->deviceVoice);
                oldest->deviceVoice = -1;
                v.deviceVoice = device_->Start(SamplesForDevice(*clip), GainOf(v), pitch, loop);
            }
        }
    }
    voices_.push_back(v);
    Record({{}, engine_ ? engine_->framesRun() : 0, volume, pitch, loop, !muted_}, clip->assetPath);
    if (Log::Wants(LogLevel::Debug))
        Log::Debug("sound: " + (clip->assetPath.empty() ? std::string("(clip)") : clip->assetPath) + " at frame " +
                   std::to_string(played_.back().frame) + (muted_ ? " (muted)" : ""));
    return v.id;
}

void AudioModule::Record(const PlayedSound& p, const std::string& clip) {
    // The record reuses its entries' text once full, and takes its empty
    // ones from texts made beforehand, so that a sound in play allocates
    // nothing (a clip's path is longer than a short string holds).
    if (played_.size() >= kRecordLimit) {
        std::rotate(played_.begin(), played_.begin() + 1, played_.end());
        PlayedSound& last = played_.back();
        std::string text = std::move(last.clip);
        last = p;
        text.assign(clip);
        last.clip = std::move(text);
        return;
    }
    std::string text;
    if (!spareTexts_.empty()) {
        text = std::move(spareTexts_.back());
        spareTexts_.pop_back();
    }
    text.assign(clip);
    played_.push_back(p);
    played_.back().clip = std::move(text);
}

AudioModule::Voice* AudioModule::Find(uint32_t id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const AudioModule::Voice* AudioModule::Find(uint32_t id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

void AudioModule::Release(Voice& v) {
    if (device_ && v.deviceVoice >= 0) device_->Stop(v.deviceVoice);
    v.deviceVoice = -1;
    v.id = 0;
}

void AudioModule::Stop(uint32_t voice) {
    if (Voice* v = Find(voice)) Release(*v);
    std::erase_if(voices_, [](const Voice& v) { return v.id == 0; });
}

void AudioModule::StopAllOf(const AudioSource* owner) {
    if (!owner) return;
    for (Voice& v : voices_)
        if (v.owner == owner) Release(v);
    std::erase_if(voices_, [](const Voice& v) { return v.id == 0; });
}

void AudioModule::SetVoiceVolume(uint32_t voice, float volume) {
    Voice* v = Find(voice);
    if (!v) return;
    v->volume = volume;
    ApplyMixCeiling(nullptr);
    if (device_ && v->deviceVoice >= 0) device_->SetGain(v->deviceVoice, GainOf(*v));
}

bool AudioModule::IsPlaying(uint32_t voice) const { return voice && Find(voice) != nullptr; }

int AudioModule::playingVoices() const { return static_cast<int>(voices_.size()); }

void AudioModule::BeginFrame() {}

void AudioModule::AfterUpdate(float) {
    const float dt = Time::unscaledDeltaTime();
    // Voices end by their own clock, not the device's, so every run agrees.
    for (Voice& v : voices_) {
        v.age += dt;
        if (!v.loop && v.age >= v.seconds) Release(v);
    }
    std::erase_if(voices_, [](const Voice& v) { return v.id == 0; });

    bool effects = std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.ducked; });
    float target = effects ? duckLevel : 1.0f;
    float seconds = effects ? duckAttack : duckRelease;
    float step = seconds > 0 ? (1.0f - duckLevel) * dt / seconds : 1.0f;
    float before = duck_;
    if (duck_ > target) duck_ = std::max(target, duck_ - step);
    else duck_ = std::min(target, duck_ + step);
    if (device_ && duck_ != before)
        for (Voice& v : voices_)
            if (v.ducked && v.deviceVoice >= 0) device_->SetGain(v.deviceVoice, GainOf(v));
    // After the voices that ended and the ducking: the rest may come back up.
    ApplyMixCeiling(nullptr);
}

void AudioModule::EndOfFrame() {
    if (!device_ || !options_.paceFrames) return;
    pacedSeconds_ += Time::unscaledDeltaTime();
    auto due = paceStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(pacedSeconds_));
    // Behind (loading, a slow machine): run on at once and catch up.
    if (due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due);
}

}  // namespace engine
