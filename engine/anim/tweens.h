// Tweens: a value moved from where it is to an end value over a duration.
//
//   Tweens::MoveTo(rig->transform(), target, 0.1f);
//   Tweens::FillAmountTo(livesCounter, 2.0f / 3.0f, 1.0f).SetEase(Ease::Linear);
//
// Tweens never block: the animation module advances them once a frame, after
// the animations are sampled, by the scaled frame time (so a time scale of 0
// holds them). The start value is read when the tween is made. After its
// duration a tween sets exactly its end value and ends. A tween whose target
// is destroyed is dropped without a word (its completion callback is not
// called). Tweens on the same target run independently; within a frame they
// are applied in the order they were started, so the later one wins.
//
// The tweens live in the current engine's AnimationModule; without one they
// cannot run (an error is logged and an inactive handle returned).
#pragma once

#include <functional>
#include <memory>

#include "engine/anim/easing.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Transform;
namespace ui {
class Image;
}

namespace detail {
struct TweenData;
}

// A handle to a running tween. Copies name the same tween; a handle outlives
// its tween safely (it then reads inactive and its setters do nothing).
class Tween {
public:
    Tween() = default;
    explicit Tween(std::weak_ptr<detail::TweenData> d) : d_(std::move(d)) {}

    // Running or waiting for its delay.
    bool IsActive() const;
    // Stops the tween where it is; with `complete` it first jumps to the end
    // value (and calls the completion callback).
    void Kill(bool complete = false);

    Tween& SetEase(Ease ease);
    // Seconds of scaled time before it starts moving (the start value is still
    // the one read when the tween was made).
    Tween& SetDelay(float seconds);
    // Called once, right after the end value is set.
    Tween& OnComplete(std::function<void()> fn);

private:
    std::weak_ptr<detail::TweenData> d_;
};

class Tweens {
public:
    // The default curve: a gentle ease-out.
    static constexpr Ease kDefaultEase = Ease::OutQuad;

    // World position to `target` (world units). Under a parent the end is exact
    // up to the parent transform's rounding.
    static Tween MoveTo(Transform* t, Vec3 target, float duration, Ease ease = kDefaultEase);
    // World height (y) alone; x and z are left to whatever else moves them.
    static Tween MoveYTo(Transform* t, float targetY, float duration, Ease ease = kDefaultEase);
    // A UI image's colour (all four channels).
    static Tween ColorTo(ui::Image* image, Color target, float duration, Ease ease = kDefaultEase);
    // A UI image's fill amount (0..1).
    static Tween FillAmountTo(ui::Image* image, float target, float duration, Ease ease = kDefaultEase);
    // Any float: `apply` receives the value from `from` to `to`. The tween ends
    // with `owner` (if given) like the others end with their target.
    static Tween Value(Object* owner, float from, float to, float duration, std::function<void(float)> apply,
                       Ease ease = kDefaultEase);

    // Kills every tween on `target` (a transform, an image or a Value owner);
    // returns how many.
    static int Kill(const Object* target, bool complete = false);
    // Tweens running in the current engine.
    static size_t ActiveCount();
};

}  // namespace engine
