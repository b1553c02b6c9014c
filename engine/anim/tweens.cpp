/*
 * Starts tweens, steps them each frame and ends them. A Tweens function reads the start value and
 * passes Start a captureless function that writes the value; Start fills a TweenData and adds it
 * to the current module's runner. Advance then feeds eased progress to that function until Finish
 * sets the end value and calls back. The runner's list owns the data and handles only watch it, so
 * ending a tween just marks it finished, and Advance removes it later.
 */
#include "engine/anim/tweens.h"

#include <algorithm>
#include <exception>

#include "engine/anim/anim_module.h"
#include "engine/core/block_memory.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"

namespace engine {

// ---------------------------------------------------------------------------
// Runner

std::shared_ptr<detail::TweenData> TweenRunner::Add(std::shared_ptr<detail::TweenData> tween) {
    tweens_.push_back(tween);
    return tween;
}

void TweenRunner::Finish(detail::TweenData& d, bool complete) {
    if (d.finished) return;
    // Marked before the callbacks run, so a callback that kills its own tween returns at the check
    // above instead of completing it twice.
    d.finished = true;
    if (!complete) return;
    if (d.hasTarget && !d.target) return;
    try {
        // If this throws, onComplete is skipped; the tween stays finished either way.
        d.apply(d, 1.0f, true);
        if (d.onComplete) d.onComplete();
    } catch (const std::exception& e) {
        Log::Error(std::string("a tween's completion failed: ") + e.what());
    }
}

void TweenRunner::Advance(float deltaTime) {
    // The count is taken once, so tweens appended by callbacks wait for the next frame.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy of the pointer, not a reference: a callback that starts a tween can make the
        // vector reallocate.
        std::shared_ptr<detail::TweenData> d = tweens_[i];
        if (d->finished) continue;
        if (d->hasTarget && !d->target) {
            d->finished = true;
            continue;
        }
        float dt = deltaTime;
        if (d->delay > 0) {
            d->delay -= dt;
            if (d->delay > 0) continue;
            // With 0.01 s of delay left and a frame of 0.016 s, the tween moves on by 0.006 s, so
            // its end does not slip to a frame boundary.
            dt = -d->delay;  // the part of the frame after the delay ran out
            d->delay = 0;
        }
        d->elapsed += dt;
        // A microsecond's grace, so 30 frames of 1/60 s end a half-second tween.
        if (d->elapsed >= d->duration - 1e-6) {
            // A zero duration gets here at elapsed 0, before the division below could use it.
            Finish(*d, true);
            continue;
        }
        try {
            d->apply(*d, Evaluate(d->ease, static_cast<float>(d->elapsed / d->duration)), false);
        } catch (const std::exception& e) {
            Log::Error(std::string("a tween failed and was stopped: ") + e.what());
            d->finished = true;
        }
    }
    // Erased only after the loop, so indices stay valid during it; remove_if keeps the starting
    // order that decides which tween writes last.
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& d) { return d->finished; }), tweens_.end());
}

int TweenRunner::Kill(const Object* target, bool complete) {
    int n = 0;
    // A completion callback may start tweens (appended, not looked at here)
    // or kill some; the list is only shortened by Advance.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<detail::TweenData> d = tweens_[i];
        // Tweens ended since the last Advance are still listed; skipping them keeps them out of
        // the count.
        if (!d->finished && d->hasTarget && d->target.get() == target) {
            Finish(*d, complete);
            ++n;
        }
    }
    return n;
}

size_t TweenRunner::ActiveCount() const {
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& d) {
        return !d->finished && (!d->hasTarget || d->target);
    }));
}

// ---------------------------------------------------------------------------
// Handles

bool Tween::IsActive() const {
    // The lock fails once the runner has dropped the tween. Before that, the flag and the target
    // tell whether it still runs.
    auto d = d_.lock();
    return d && !d->finished && (!d->hasTarget || d->target);
}

void Tween::Kill(bool complete) {
    if (auto d = d_.lock()) TweenRunner::Finish(*d, complete);
}

Tween& Tween::SetEase(Ease ease) {
    if (auto d = d_.lock()) d->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    // On a tween already moving this acts as a pause: elapsed is kept, and it goes on from there
    // once the delay has run out.
    if (auto d = d_.lock()) d->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (auto d = d_.lock()) d->onComplete = std::move(fn);
    return *this;
}

// ---------------------------------------------------------------------------
// Starting tweens

namespace {

using Apply = void (*)(detail::TweenData&, float, bool);

// Shared by all the starters. `subject` must point to the very type that `apply` casts it back to,
// and `channels` may be at most 4, the size of the from and to arrays. On an error the empty
// handle returned still accepts chained setters.
Tween Start(const char* what, Object* target, bool needsTarget, float duration, Ease ease, Apply apply,
            void* subject, const float* from, const float* to, int channels,
            std::function<void(float)> value = {}) {
    if (needsTarget && !(target && target->IsAlive())) {
        Log::Error(std::string("Tweens::") + what + ": no target to tween");
        return {};
    }
    AnimationModule* m = AnimationModule::Current();
    if (!m) {
        Log::Error(std::string("Tweens::") + what + ": the engine has no animation module to run tweens");
        return {};
    }
    auto d = std::allocate_shared<detail::TweenData>(BlockAllocator<detail::TweenData>());
    d->target = target;
    // Remembered apart from the reference, so a target that is gone later can be told from a tween
    // that never had one.
    d->hasTarget = target != nullptr;
    d->duration = std::max(0.0f, duration);
    d->ease = ease;
    d->apply = apply;
    d->subject = subject;
    std::copy(from, from + channels, d->from);
    std::copy(to, to + channels, d->to);
    d->value = std::move(value);
    // The list holds the only lasting owner; the handle keeps a weak pointer.
    return Tween(m->tweens().Add(std::move(d)));
}

// The end value is returned as it is because the sum can round: from 1e8 to 1 in floats, it gives
// 0 at e = 1. Values of e outside 0..1 extrapolate, so 2 to 6 at e = 1.1 gives 6.4.
float Mix(const detail::TweenData& d, int i, float e, bool end) {
    return end ? d.to[i] : d.from[i] + (d.to[i] - d.from[i]) * e;
}

}  // namespace

Tween Tweens::MoveTo(Transform* t, Vec3 target, float duration, Ease ease) {
    // A null transform gets a placeholder here, so that Start can report the missing target.
    Vec3 from = t ? t->position() : Vec3{};
    const float f[3] = {from.x, from.y, from.z}, to[3] = {target.x, target.y, target.z};
    return Start("MoveTo", t, true, duration, ease, [](detail::TweenData& d, float e, bool end) {
        Vec3 a{d.from[0], d.from[1], d.from[2]}, b{d.to[0], d.to[1], d.to[2]};
        static_cast<Transform*>(d.subject)->SetPosition(end ? b : a + (b - a) * e);
    }, t, f, to, 3);
}

Tween Tweens::MoveYTo(Transform* t, float targetY, float duration, Ease ease) {
    float from = t ? t->position().y : 0.0f;
    return Start("MoveYTo", t, true, duration, ease, [](detail::TweenData& d, float e, bool end) {
        auto* tr = static_cast<Transform*>(d.subject);
        // Read again at each step, so x and z keep what other code has set since the last frame.
        Vec3 p = tr->position();
        p.y = Mix(d, 0, e, end);
        tr->SetPosition(p);
    }, t, &from, &targetY, 1);
}

Tween Tweens::ColorTo(ui::Image* image, Color target, float duration, Ease ease) {
    Color from = image ? image->color : Color{};
    const float f[4] = {from.r, from.g, from.b, from.a}, to[4] = {target.r, target.g, target.b, target.a};
    return Start("ColorTo", image, true, duration, ease, [](detail::TweenData& d, float e, bool end) {
        Color a{d.from[0], d.from[1], d.from[2], d.from[3]}, b{d.to[0], d.to[1], d.to[2], d.to[3]};
        static_cast<ui::Image*>(d.subject)->color = end ? b : Lerp(a, b, e);
    }, image, f, to, 4);
}

Tween Tweens::FillAmountTo(ui::Image* image, float target, float duration, Ease ease) {
    float from = image ? image->fillAmount : 0.0f;
    return Start("FillAmountTo", image, true, duration, ease, [](detail::TweenData& d, float e, bool end) {
        static_cast<ui::Image*>(d.subject)->fillAmount = Mix(d, 0, e, end);
    }, image, &from, &target, 1);
}

// The caller's function is kept in the tween's `value` and the stored step calls it. Without an
// owner the tween runs until it completes, fails or is killed through its handle, since
// Tweens::Kill finds tweens by target.
Tween Tweens::Value(Object* owner, float from, float to, float duration, std::function<void(float)> apply,
                    Ease ease) {
    if (!apply) {
        Log::Error("Tweens::Value: nothing to apply the value to");
        return {};
    }
    return Start("Value", owner, false, duration, ease, [](detail::TweenData& d, float e, bool end) {
        d.value(Mix(d, 0, e, end));
    }, nullptr, &from, &to, 1, std::move(apply));
}

int Tweens::Kill(const Object* target, bool complete) {
    AnimationModule* m = AnimationModule::Current();
    // A null target kills nothing and returns 0.
    return m && target ? m->tweens().Kill(target, complete) : 0;
}

size_t Tweens::ActiveCount() {
    AnimationModule* m = AnimationModule::Current();
    return m ? m->tweens().ActiveCount() : 0;
}

}  // namespace engine
