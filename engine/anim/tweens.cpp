#include "engine/anim/tweens.h"

#include <algorithm>
#include <exception>

#include "engine/anim/anim_module.h"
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
    d.finished = true;
    if (!complete) return;
    if (d.hasTarget && !d.target) return;
    try {
        d.apply(1.0f, true);
        if (d.onComplete) d.onComplete();
    } catch (const std::exception& e) {
        Log::Error(std::string("a tween's completion failed: ") + e.what());
    }
}

void TweenRunner::Advance(float deltaTime) {
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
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
            dt = -d->delay;  // the part of the frame after the delay ran out
            d->delay = 0;
        }
        d->elapsed += dt;
        // A microsecond's grace, so 30 frames of 1/60 s end a half-second tween.
        if (d->elapsed >= d->duration - 1e-6) {
            Finish(*d, true);
            continue;
        }
        try {
            d->apply(Evaluate(d->ease, static_cast<float>(d->elapsed / d->duration)), false);
        } catch (const std::exception& e) {
            Log::Error(std::string("a tween failed and was stopped: ") + e.what());
            d->finished = true;
        }
    }
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& d) { return d->finished; }), tweens_.end());
}

int TweenRunner::Kill(const Object* target, bool complete) {
    int n = 0;
    // Copies: a completion callback may start or kill tweens.
    auto list = tweens_;
    for (auto& d : list)
        if (!d->finished && d->hasTarget && d->target.get() == target) {
            Finish(*d, complete);
            ++n;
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

Tween Start(const char* what, Object* target, bool needsTarget, float duration, Ease ease,
            std::function<void(float, bool)> apply) {
    if (needsTarget && !(target && target->IsAlive())) {
        Log::Error(std::string("Tweens::") + what + ": no target to tween");
        return {};
    }
    AnimationModule* m = AnimationModule::Current();
    if (!m) {
        Log::Error(std::string("Tweens::") + what + ": the engine has no animation module to run tweens");
        return {};
    }
    auto d = std::make_shared<detail::TweenData>();
    d->target = target;
    d->hasTarget = target != nullptr;
    d->duration = std::max(0.0f, duration);
    d->ease = ease;
    d->apply = std::move(apply);
    return Tween(m->tweens().Add(std::move(d)));
}

}  // namespace

Tween Tweens::MoveTo(Transform* t, Vec3 target, float duration, Ease ease) {
    Vec3 from = t ? t->position() : Vec3{};
    return Start("MoveTo", t, true, duration, ease, [t, from, target](float e, bool end) {
        t->SetPosition(end ? target : from + (target - from) * e);
    });
}

Tween Tweens::MoveYTo(Transform* t, float targetY, float duration, Ease ease) {
    float from = t ? t->position().y : 0.0f;
    return Start("MoveYTo", t, true, duration, ease, [t, from, targetY](float e, bool end) {
        Vec3 p = t->position();
        p.y = end ? targetY : from + (targetY - from) * e;
        t->SetPosition(p);
    });
}

Tween Tweens::ColorTo(ui::Image* image, Color target, float duration, Ease ease) {
    Color from = image ? image->color : Color{};
    return Start("ColorTo", image, true, duration, ease, [image, from, target](float e, bool end) {
        image->color = end ? target : Lerp(from, target, e);
    });
}

Tween Tweens::FillAmountTo(ui::Image* image, float target, float duration, Ease ease) {
    float from = image ? image->fillAmount : 0.0f;
    return Start("FillAmountTo", image, true, duration, ease, [image, from, target](float e, bool end) {
        image->fillAmount = end ? target : from + (target - from) * e;
    });
}

Tween Tweens::Value(Object* owner, float from, float to, float duration, std::function<void(float)> apply,
                    Ease ease) {
    if (!apply) {
        Log::Error("Tweens::Value: nothing to apply the value to");
        return {};
    }
    return Start("Value", owner, false, duration, ease, [from, to, apply = std::move(apply)](float e, bool end) {
        apply(end ? to : from + (to - from) * e);
    });
}

int Tweens::Kill(const Object* target, bool complete) {
    AnimationModule* m = AnimationModule::Current();
    return m && target ? m->tweens().Kill(target, complete) : 0;
}

size_t Tweens::ActiveCount() {
    AnimationModule* m = AnimationModule::Current();
    return m ? m->tweens().ActiveCount() : 0;
}

}  // namespace engine
