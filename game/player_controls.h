// Turns the player's finger into the character's sit-down motion, and that
// motion into crushed objects: durability counted down while the hips rest on
// a crushable, progress for good items, lives for harmful ones, and the end of
// the level through the Finish state.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/game_object.h"
#include "framework/game_system.h"
#include "game/destructible.h"

namespace engine {
class Animation;
class AnimationState;
namespace ui {
class Image;
}
}  // namespace engine

class PlayerControls : public Brastel::GameSystem, public Brastel::IUpdating, public Brastel::IIniting {
    ENGINE_OBJECT(PlayerControls, Brastel::GameSystem)
public:
    engine::Ref<engine::GameObject> Target;
    engine::Ref<Destructible> TargetDestr;
    engine::Ref<CilinderComponent> TargetCilinder;
    engine::Ref<engine::Animation> Anim;
    // Upper bound of the random force (newtons) on each loose piece.
    float ForcePower = 0;
    engine::Prefab* FailEffectPrefab = nullptr;
    // Durability removed per second of contact.
    float ButtPower = 1;
    bool Touch = false;
    // Screen pixels, origin bottom left.
    engine::Vec3 StartTouchPos;
    // Swipe mode: seconds of the sit clip per pixel of vertical movement.
    float Sensitivity = 0.002f;
    engine::Ref<engine::ui::Image> BloodScreen;
    engine::Ref<engine::ui::Image> ProgressBar;
    // false: hold to sit; true: the pose follows the finger.
    bool Swipe = false;
    float ShakeTimer = 0;
    engine::Ref<engine::ui::Image> LivesCounter;
    // Seconds between the moment a level is lost (the blood flash, its
    // sound) and the finish screen, so a player sees what lost it.
    float LossBeat = 0.5f;

    void OnInit() override;
    void OnUpdate() override;
    void Touched(engine::Transform* other);
    void UnTouched(engine::Transform* other);
    void ButtUp();
    // What a harmful crush costs: a life, the flash and the needles, and the
    // level once the last life is gone. Also used by the cylinder variant's
    // harmful segments. Nothing once the level is lost.
    void LoseLife();
    // The level is lost: the blood screen shows, she freezes, nothing more
    // is played, and the finish screen follows LossBeat seconds later.
    void LoseLevel();
    // The level is lost and its finish screen not shown yet.
    bool Losing() const { return lossBeatLeft_ >= 0; }

    static constexpr const char* kSitClip = "Scene";
    // Seconds the camera shakes after a crush (also after a worn cylinder).
    static constexpr float kCrushShakeSeconds = 0.5f;

private:
    engine::AnimationState* SitClip() const;
    void Crush();
    void Press();
    void Release();
    void UpdateShake();
    // After a crush, or when the target leaves her seat uncrushed: the
    // crushable that came under the hips last of those still there.
    void RetargetUnderHips();

    // Crushable objects inside the hips trigger, in the order they entered;
    // references die with their objects.
    std::vector<engine::Ref<engine::GameObject>> underHips_;
    bool updatedOnce_ = false;
    // Presses of the pointer before play began: one more by the first
    // update is a press that no update saw.
    int64_t pressesAtStart_ = 0;
    // A tap that came and went before the first update is played as a press
    // then and its release an update later.
    bool releaseDue_ = false;
    // Seconds left until the finish screen of a lost level; below 0 while
    // the level is played.
    float lossBeatLeft_ = -1;
};
