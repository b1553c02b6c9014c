// Plays animation clips on an object and its bones.
//
//   auto* anim = girl->GetComponent<Animation>();
//   anim->Play("Scene");
//   (*anim)["Scene"].speed = 1.5f;
//
// Each clip has a state (speed, time, enabled). The latest clip played drives
// the pose: once a frame, after the components' Update, the animation module
// advances its time by the scaled frame time times its speed, clamps it to
// [0, length] and writes the clip's curves into the bones' local position,
// rotation and scale. Playing never rewinds: a state goes on from its current
// time in the direction of its speed, and one clamped at an end stays there
// until its speed points back. A time set directly is what the next sample
// shows (that frame does not advance it further).
//
// Scene data: {"class": "Animation", "clips": ["clips/sit.json", ...],
//              "playAutomatically": false}
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/block_memory.h"
#include "engine/core/component.h"

namespace engine {

class Animation;

// The playback state of one clip on one Animation. Owned by the Animation;
// the reference stays valid as long as the component lives.
class AnimationState {
public:
    // From kept blocks, as the lists of its Animation.
    static void* operator new(std::size_t n) { return TakeBlock(n); }
    static void operator delete(void* p, std::size_t n) noexcept { GiveBlock(p, n); }

    // Multiplies the frame time; negative plays backwards, 0 holds the pose.
    float speed = 1;
    // Seconds into the clip, kept within [0, length()].
    float time = 0;
    // While true (and this is the latest clip played) the state advances and
    // drives the pose. Play() sets it, Stop() clears it.
    bool enabled = false;

    const std::string& name() const { return name_; }
    AnimationClip* clip() const { return clip_.get(); }
    float length() const;
    // time / length (0 for a clip of no length).
    float normalizedTime() const;
    void SetNormalizedTime(float t);

private:
    friend class Animation;
    std::string name_;
    Ref<AnimationClip> clip_;
    BlockVector<int> bones_;  // bone index of each curve, -1 when the path is missing
    bool bound_ = false;
    float sampledTime_ = -1;  // the time the last sample showed
};

class Animation final : public Component {
    ENGINE_OBJECT(Animation, Component)
public:

    // Clip assets; each gets a state named after its clip.
    // (Lists here take kept blocks: effects that play a clip are copied and
    // destroyed all through play.)
    BlockVector<Ref<AnimationClip>> clips;
    // Play the first clip when the component starts.
    bool playAutomatically = false;

    // Adds a clip in code (a later clip of the same name replaces the earlier one).
    AnimationState& AddClip(AnimationClip* clip, const std::string& name = "");

    // The state of a clip; throws std::out_of_range naming the object and the
    // clip when there is none (a scene without the clip is a data error).
    AnimationState& operator[](const std::string& clipName);
    // Null when there is no clip of that name.
    AnimationState* GetState(const std::string& clipName);
    const BlockVector<std::unique_ptr<AnimationState>>& states();

    // Makes the clip the one that drives the pose and enables it, from its
    // current time. False (and a logged error) when there is no such clip.
    bool Play(const std::string& clipName);
    // Like Play, but blends from the current pose to the clip over `fadeSeconds`.
    bool CrossFade(const std::string& clipName, float fadeSeconds = 0.3f);
    // Disables every state; times and the pose stay where they are.
    void Stop();
    void Stop(const std::string& clipName);
    // Whether a clip is driving the pose (and is enabled).
    bool IsPlaying() const;
    bool IsPlaying(const std::string& clipName) const;
    // The latest state played (enabled or not); null before the first Play.
    AnimationState* current() const { return current_; }

    // Writes the current state's pose at its present time, now.
    void Sample();
    // Engine side: one frame of playback (the animation module calls it).
    void Advance(float deltaTime);

    void Start() override;

private:
    void SyncStates();
    void Bind(AnimationState& s);
    int BoneIndex(const std::string& path);
    void Apply(AnimationState& s);

    BlockVector<std::unique_ptr<AnimationState>> states_;
    AnimationState* current_ = nullptr;
    // Bones animated by any clip, by path; poses are written through these.
    BlockVector<BlockString> bonePaths_;
    BlockVector<Ref<Transform>> bones_;
    BlockVector<BonePose> poses_;
    // Cross-fade: the pose at the start of the fade, and how far it has gone.
    BlockVector<BonePose> fadeFrom_;
    float fadeLength_ = 0;
    float fadeElapsed_ = 0;
};

}  // namespace engine
