// Keyframed motion of a small hierarchy: curves of local position, rotation and
// scale addressed by bone path, stored as a JSON asset.
//
//   {"class": "AnimationClip", "name": "Scene", "length": 1.2,
//    "curves": [
//      {"path": "Hips", "property": "localPosition",
//       "keys": [[0, 0, 1, 0], [1.2, 0, 0.55, 0.1]]},
//      {"path": "Hips/Spine", "property": "localEulerAngles", "interpolation": "smooth",
//       "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1.2, "value": [35, 0, 0]}]}]}
//
// A key is [time, values...] or {"time": t, "value": [...]}; times in seconds,
// ascending, from 0. Properties and their values:
//   localPosition, localScale    3 numbers
//   localRotation                a quaternion [x, y, z, w] or Euler degrees [x, y, z];
//                                blended the short way round
//   localEulerAngles             Euler degrees [x, y, z], blended number by number,
//                                so a key of 360 after 0 makes a full turn
// "path" is relative to the animated object ("" is the object itself).
// "interpolation": "linear" (default), "smooth" (cubic through the keys, flat at
// the first and last key) or "constant" (holds each key until the next).
// Sampling clamps the time to [0, length] and holds the first and last keys
// outside the keyed range. A length of 0 or less (or none) means the time of
// the latest key.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/math.h"

namespace engine {

class Transform;

enum class ClipProperty { LocalPosition, LocalRotation, LocalEulerAngles, LocalScale };
enum class ClipInterpolation { Linear, Smooth, Constant };

// One animated property of one bone. Values are stored flat, `Stride()` floats a
// key; rotation keys are quaternions with consecutive keys on the same side.
struct ClipCurve {
    std::string path;
    ClipProperty property = ClipProperty::LocalPosition;
    ClipInterpolation interpolation = ClipInterpolation::Linear;
    std::vector<float> times;
    std::vector<float> values;
    std::vector<float> tangents;  // per value, smooth curves only (units per second)

    int Stride() const { return property == ClipProperty::LocalRotation ? 4 : 3; }
    size_t KeyCount() const { return times.size(); }
    // The curve's value at `time` (clamped to the keyed range) into out[Stride()].
    void Evaluate(float time, float* out) const;
    // Fills `tangents` for smooth curves and aligns rotation keys; call after
    // changing keys in code.
    void Prepare();

    bool operator==(const ClipCurve&) const = default;
};

// The pose of one bone as a clip sets it: only the properties with a curve.
struct BonePose {
    bool hasPosition = false, hasRotation = false, hasScale = false;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
};

class AnimationClip final : public Asset {
    ENGINE_OBJECT(AnimationClip, Asset)
public:
    // The name clips are played by; empty: the file name without folder and extension.
    std::string name;
    // Seconds; 0 or less: the time of the latest key.
    float length = 0;
    std::vector<ClipCurve> curves;

    std::string ClipName() const;
    float Length() const;

    // Writes every curve's value at `time` (clamped to [0, Length()]) into the
    // pose of its bone; `bones[i]` is the bone index of curve i in `poses`.
    // Unbound curves (index < 0) are skipped.
    void Evaluate(float time, std::span<const int> bones, std::span<BonePose> poses) const;
};

template <>
const TypeDesc* TypeDescOf<ClipCurve>();

}  // namespace engine

ENGINE_ENUM(engine::ClipProperty, {"localPosition", 0}, {"localRotation", 1}, {"localEulerAngles", 2},
            {"localScale", 3})
ENGINE_ENUM(engine::ClipInterpolation, {"linear", 0}, {"smooth", 1}, {"constant", 2})
