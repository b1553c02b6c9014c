// The arithmetic of fitting a camera laid out for one screen shape to another
// while keeping its horizontal view. Aspects are width / height; angles in
// degrees; single precision throughout, so results match to the bit on every
// platform that rounds floats the same way.
#pragma once

#include <cmath>

namespace Brastel::CameraFit {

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
