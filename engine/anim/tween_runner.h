// The list of running tweens of one engine, advanced by the animation module.
// Game code uses Tweens (tweens.h); this is the engine side.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/easing.h"
#include "engine/core/object.h"

namespace engine {

namespace detail {
struct TweenData {
    Ref<Object> target;
    bool hasTarget = false;  // a tween with a target ends when the target is destroyed
    float duration = 0;      // seconds
    double elapsed = 0;  // double: thousands of small frame times add up without drifting
    float delay = 0;
    Ease ease = Ease::OutQuad;
    // Sets the value for the eased progress; `end` asks for the exact end
    // value. A plain function over the fields below rather than a closure, so
    // that starting a tween allocates nothing (the camera shake starts ten a
    // second).
    void (*apply)(TweenData& self, float eased, bool end) = nullptr;
    void* subject = nullptr;   // what apply writes to (a transform, an image)
    float from[4] = {}, to[4] = {};
    std::function<void(float)> value;  // Tweens::Value's own callback
    std::function<void()> onComplete;
    bool finished = false;  // completed or killed
};

}  // namespace detail

class TweenRunner {
public:
    std::shared_ptr<detail::TweenData> Add(std::shared_ptr<detail::TweenData> tween);
    // One frame of `deltaTime` seconds. Tweens started during the call (from
    // a completion callback) begin with the next frame.
    void Advance(float deltaTime);
    // Completes (sets the end value, calls back) or just stops one tween.
    static void Finish(detail::TweenData& tween, bool complete);
    int Kill(const Object* target, bool complete);
    size_t ActiveCount() const;
    void Clear() { tweens_.clear(); }
    // Room for `count` tweens at once, so starting them in play allocates
    // no list.
    void Reserve(size_t count) { tweens_.reserve(count); }

private:
    std::vector<std::shared_ptr<detail::TweenData>> tweens_;
};

}  // namespace engine
