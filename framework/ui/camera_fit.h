// The arithmetic of fitting a camera laid out for one screen shape to another
// while keeping its horizontal view. Aspects are width / height; angles in
// degrees; single precision throughout, so results match to the bit on every
// platform that rounds floats the same way.
#pragma once

#include <cmath>

namespace Brastel::CameraFit {

// The widest screen shape fitted as itself: on anything wider (landscape,
// square, a tablet on its side) keeping the horizontal angle would zoom in
// without limit and cut the play column off above and below, so such a screen
// is fitted as this shape and the world shows more at the sides instead.
inline constexpr float kWidestFittedAspect = 3.0f / 4.0f;

// The screen aspect the fitting formula is given: the screen's own up to the
// wider of `widest` and the target's, that one beyond (a scene laid out wider
// than `widest` is never zoomed in past its own view). `widest` <= 0: no limit.
inline float FittedScreenAspect(float screenAspect, float targetAspect, float widest = kWidestFittedAspect) {
    if (!(widest > 0)) return screenAspect;
    const float limit = targetAspect > widest ? targetAspect : widest;
    return screenAspect > limit ? limit : screenAspect;
}

// Vertical field of view that shows, on a screen of `screenAspect`, the
// horizontal angle a camera of vertical `baseFov` shows on one of `targetAspect`:
// 2·atan(tan(base/2) · targetAspect / screenAspect).
inline float FieldOfView(float baseFov, float targetAspect, float screenAspect) {
    constexpr float kDeg2Rad = 3.14159265358979f / 180.0f;
    constexpr float kRad2Deg = 180.0f / 3.14159265358979f;
    float halfTan = std::tan(baseFov * kDeg2Rad * 0.5f);
    float horizontal = 2.0f * std::atan(targetAspect * halfTan);
    float u = std::tan(horizontal * 0.5f) / screenAspect;
    return 2.0f * std::atan(u) * kRad2Deg;
}

// Orthographic half-height that keeps the horizontal extent the camera has on
// the target screen (base × targetAspect): base × targetAspect / screenAspect.
inline float OrthographicSize(float baseSize, float targetAspect, float screenAspect) {
    return baseSize * targetAspect / screenAspect;
}

}  // namespace Brastel::CameraFit
