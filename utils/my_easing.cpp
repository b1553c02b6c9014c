// Per-frame easing of numbers, vectors and rotations.
#include <algorithm>
#include <stdexcept>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "utils/my.h"

using engine::Quat;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

namespace {

// One easing step; `percent` (when given) receives the progress as described
// in the header.
float Step(float target, float start, float end, float timeTo, float* percent, bool smooth) {
    // Signed, so one formula serves rising and falling spans. Unsmoothed, from 0 to 10 in 2
    // seconds with a frame of 0.1, the step is 10 * 0.1 / 2 = 0.5.
    const float d = end - start;
    const float dt = engine::Time::deltaTime();
    // Outside the span: start again just past `start`, so an eased value that
    // was reset elsewhere comes back in smoothly instead of jumping.
    if ((d > 0 && (target > start + d || target < end - d)) || (d < 0 && (target < start + d || target > end - d)))
        target = d * dt / (timeTo * 100) + start;
    // Taken after a possible restart, so the progress reported belongs to the restarted value.
    // When d is 0 the division is not finite, and the test below keeps p out of the result.
    const float p = (target - start) / d;
    if (percent) *percent = p;
    if (target != end && d != 0) {
        float step = d * dt;
        // The floor of 0.27 keeps the value moving at p = 0, where 8p is 0. At p = 0.1 the factor
        // is 0.8, and from 0.25 to 0.75 it is capped at 2.
        if (smooth) step *= std::min({2.0f, std::max(0.27f, 8 * p), std::max(0.27f, 8 * (1 - p))});
        target += step / timeTo;
    }
    // Without this clamp an overshoot would count as outside the span on the next call and restart
    // near `start`. A step landing exactly on `end` reports 1 only on the following call.
    if ((d > 0 && target > end) || (d < 0 && target < end)) {
        if (percent) *percent = 1;
        return end;
    }
    return target;
}

Transform* TurnTowards(Transform* object, Vec3 point, float smoothSpeed) {
    if (!object) throw std::invalid_argument("My::LookAtSmooth: Object is null");
    // LookAt turns the object itself, so it serves to compute the goal rotation and the old one is
    // then put back. Without that, the blend would start from the goal and the turn would be
    // immediate.
    Quat saved = object->rotation();
    object->LookAt(point, Vec3::Up());
    Quat look = object->rotation();
    object->SetRotation(saved);
    // A frame of 0.02 with speed 5 covers a tenth of the remaining turn, so repeated calls slow
    // down as they near the goal.
    object->SetRotation(engine::Lerp(object->rotation(), look, engine::Time::deltaTime() * smoothSpeed));
    return object;
}

}  // namespace

float My::Interpolate(float Target, float Start, float End, float TimeTo, bool Smooth) {
    return Step(Target, Start, End, TimeTo, nullptr, Smooth);
}

float My::Interpolate(float Target, float Start, float End, float TimeTo, float& Percent, bool Smooth) {
    return Step(Target, Start, End, TimeTo, &Percent, Smooth);
}

// Components at different progress get different smoothing factors, so the path may leave the
// straight line from Start to End.
Vec3 My::Interpolate(Vec3 Target, Vec3 Start, Vec3 End, float TimeTo, bool Smooth) {
    return {Interpolate(Target.x, Start.x, End.x, TimeTo, Smooth), Interpolate(Target.y, Start.y, End.y, TimeTo, Smooth),
            Interpolate(Target.z, Start.z, End.z, TimeTo, Smooth)};
}

Vec2 My::Interpolate(Vec2 Target, Vec2 Start, Vec2 End, float TimeTo, bool Smooth) {
    return {Interpolate(Target.x, Start.x, End.x, TimeTo, Smooth), Interpolate(Target.y, Start.y, End.y, TimeTo, Smooth)};
}

Quat My::Interpolate(Quat Target, Quat Start, Quat End, float TimeTo, bool Smooth) {
    return {Interpolate(Target.x, Start.x, End.x, TimeTo, Smooth), Interpolate(Target.y, Start.y, End.y, TimeTo, Smooth),
            Interpolate(Target.z, Start.z, End.z, TimeTo, Smooth), Interpolate(Target.w, Start.w, End.w, TimeTo, Smooth)};
}

Transform* My::LookAtSmooth(Transform* Object, Transform* Target, float SmoothSpeed) {
    // Checked here because the position is read before TurnTowards checks `Object`.
    if (!Target) throw std::invalid_argument("My::LookAtSmooth: Target is null");
    return TurnTowards(Object, Target->position(), SmoothSpeed);
}

Transform* My::LookAtSmooth(Transform* Object, Vec3 Point, float SmoothSpeed) {
    return TurnTowards(Object, Point, SmoothSpeed);
}
