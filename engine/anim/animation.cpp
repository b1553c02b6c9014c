/*
 * Plays one clip at a time on an object and the bones below it. Play and CrossFade choose the
 * current state, Advance moves its time once a frame, and Apply evaluates the clip into poses_ and
 * writes the result to the transforms. Before the first evaluation Bind maps each curve to an
 * index in the bone list, which the states share and which only grows, so bound indices stay good.
 * States are made on demand from the clips list, so lookups by name sync first.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(Animation) {
    t.Field("clips", &Animation::clips);
    t.Field("playAutomatically", &Animation::playAutomatically);
    // Stop has two overloads; the cast picks the one without arguments.
    t.Method("Stop", static_cast<void (Animation::*)()>(&Animation::Stop));
    t.Method("Sample", &Animation::Sample);
    t.Indexed();
}

namespace {
std::string ObjectName(const Component& c) { return c.gameObject() ? c.gameObject()->name() : "?"; }
}  // namespace

float AnimationState::length() const { return clip_ ? clip_->Length() : 0.0f; }

float AnimationState::normalizedTime() const {
    float len = length();
    return len > 0 ? time / len : 0.0f;
}

// The result is not clamped here; the next Advance or Sample does that. On a clip of 1.2 seconds,
// 0.5 sets the time to 0.6.
void AnimationState::SetNormalizedTime(float t) { time = t * length(); }

void Animation::Start() {
    if (!playAutomatically) return;
    SyncStates();
    // The front state comes from the first non-null entry of clips, unless AddClip made one
    // earlier.
    if (!states_.empty()) Play(states_.front()->name_);
}

// Matches by clip pointer, so repeated calls add nothing for a clip that already has a state.
// Removing an entry from clips does not remove its state.
void Animation::SyncStates() {
    for (const Ref<AnimationClip>& c : clips) {
        AnimationClip* clip = c.get();
        if (!clip) continue;
        bool known = std::any_of(states_.begin(), states_.end(), [&](auto& s) { return s->clip_.get() == clip; });
        if (!known) AddClip(clip);
    }
}

AnimationState& Animation::AddClip(AnimationClip* clip, const std::string& name) {
    std::string n = name.empty() && clip ? clip->ClipName() : name;
    for (auto& s : states_)
        if (s->name_ == n) {
            // The state object is kept, so current_, speed and time survive the swap. Clearing
            // bound_ makes the next Apply map the new clip's curves.
            s->clip_ = clip;
            s->bound_ = false;
            return *s;
        }
    auto s = std::make_unique<AnimationState>();
    s->name_ = n;
    s->clip_ = clip;
    states_.push_back(std::move(s));
    return *states_.back();
}

AnimationState* Animation::GetState(const std::string& clipName) {
    SyncStates();
    for (auto& s : states_)
        if (s->name_ == clipName) return s.get();
    return nullptr;
}

AnimationState& Animation::operator[](const std::string& clipName) {
    if (AnimationState* s = GetState(clipName)) return *s;
    throw std::out_of_range("the Animation on '" + ObjectName(*this) + "' has no clip '" + clipName + "'");
}

const BlockVector<std::unique_ptr<AnimationState>>& Animation::states() {
    SyncStates();
    return states_;
}

// A time set before this call is where playback starts, and the coming frame moves on from it; a
// time set after it is shown unchanged for one frame.
bool Animation::Play(const std::string& clipName) {
    AnimationState* s = GetState(clipName);
    if (!s) {
        Log::Error("the Animation on '" + ObjectName(*this) + "' has no clip '" + clipName + "' to play");
        return false;
    }
    for (auto& other : states_)
        if (other.get() != s) other->enabled = false;
    s->enabled = true;
    s->time = std::clamp(s->time, 0.0f, s->length());
    // Playing goes on from the current time: the coming frame advances it.
    s->sampledTime_ = s->time;
    current_ = s;
    // Ends a fade still running from an earlier CrossFade, which sets its own length after this
    // call.
    fadeLength_ = 0;
    return true;
}

bool Animation::CrossFade(const std::string& clipName, float fadeSeconds) {
    if (!Play(clipName)) return false;
    if (fadeSeconds <= 0) return true;
    // Binding first puts the new clip's bones in the list, so their present pose is captured
    // below.
    Bind(*current_);
    fadeFrom_.assign(bones_.size(), BonePose{});
    for (size_t b = 0; b < bones_.size(); ++b) {
        Transform* t = bones_[b].get();
        if (!t) continue;
        fadeFrom_[b] = {true, true, true, t->localPosition(), t->localRotation(), t->localScale()};
    }
    fadeLength_ = fadeSeconds;
    fadeElapsed_ = 0;
    return true;
}

void Animation::Stop() {
    for (auto& s : states_) s->enabled = false;
    fadeLength_ = 0;
}

void Animation::Stop(const std::string& clipName) {
    if (AnimationState* s = GetState(clipName)) s->enabled = false;
}

// A state clamped at its end still counts as playing, because reaching the end does not clear
// enabled.
bool Animation::IsPlaying() const { return current_ && current_->enabled && current_->clip(); }

bool Animation::IsPlaying(const std::string& clipName) const { return IsPlaying() && current_->name_ == clipName; }

int Animation::BoneIndex(const std::string& path) {
    for (size_t i = 0; i < bonePaths_.size(); ++i)
        if (std::string_view(bonePaths_[i]) == path) return static_cast<int>(i);
    Transform* t = path.empty() ? transform() : transform()->Find(path);
    if (!t) return -1;
    bonePaths_.emplace_back(path.data(), path.size());
    bones_.emplace_back(t);
    return static_cast<int>(bones_.size() - 1);
}

void Animation::Bind(AnimationState& s) {
    if (s.bound_ || !s.clip_) return;
    s.bones_.clear();
    for (const ClipCurve& c : s.clip_->curves) {
        int b = BoneIndex(c.path);
        if (b < 0)
            Log::Warning(s.clip_->assetPath + ": clip '" + s.name_ + "' animates '" + c.path +
                         "', which is not below '" + ObjectName(*this) + "'; that curve is skipped");
        // Missing paths are stored as -1 too, since Evaluate pairs curve i with entry i.
        s.bones_.push_back(b);
    }
    s.bound_ = true;
}

void Animation::Apply(AnimationState& s) {
    if (!s.clip_) return;
    // Must come before poses_ is sized, as binding can add bones.
    Bind(s);
    poses_.assign(bones_.size(), BonePose{});
    s.clip_->Evaluate(s.time, s.bones_, poses_);
    // Weight of the clip against the captured pose: 0.075 seconds into a fade of 0.3 gives 0.25.
    float w = fadeLength_ > 0 ? std::clamp(fadeElapsed_ / fadeLength_, 0.0f, 1.0f) : 1.0f;
    for (size_t b = 0; b < bones_.size(); ++b) {
        Transform* t = bones_[b].get();
        if (!t) continue;
        const BonePose& p = poses_[b];
        // CrossFade sets all three flags together, so hasPosition stands for the whole captured
        // pose. Bones added after the fade began have none and take the clip's pose directly.
        const BonePose* from = w < 1 && b < fadeFrom_.size() && fadeFrom_[b].hasPosition ? &fadeFrom_[b] : nullptr;
        if (p.hasPosition) t->SetLocalPosition(from ? Lerp(from->position, p.position, w) : p.position);
        if (p.hasRotation) t->SetLocalRotation(from ? Lerp(from->rotation, p.rotation, w) : p.rotation);
        if (p.hasScale) t->SetLocalScale(from ? Lerp(from->scale, p.scale, w) : p.scale);
    }
    s.sampledTime_ = s.time;
}

void Animation::Sample() {
    if (!current_) return;
    current_->time = std::clamp(current_->time, 0.0f, current_->length());
    Apply(*current_);
}

void Animation::Advance(float deltaTime) {
    AnimationState* s = current_;
    if (!s || !s->enabled || !s->clip_) return;
    // A time written since the last sample is shown as it is; otherwise play on.
    if (s->time == s->sampledTime_) s->time += deltaTime * s->speed;
    s->time = std::clamp(s->time, 0.0f, s->length());
    if (fadeLength_ > 0) {
        // The fade runs on frame time alone; the state's speed does not affect it.
        fadeElapsed_ += deltaTime;
        if (fadeElapsed_ >= fadeLength_) fadeLength_ = 0;
    }
    Apply(*s);
}

}  // namespace engine
