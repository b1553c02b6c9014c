// My: the game's stateless toolbox of static helpers.
//
// Nothing here keeps state between calls. Random draws come from the engine's
// one global generator (engine::Random), shared with every other caller, so a
// caller's sequence depends on everyone's draws in the same frame:
//   float draws   engine::Random::Range(float, float), both ends possible;
//   integer draws engine::Random::Range(int, int), the maximum excluded.
// Easing helpers read engine::Time::deltaTime() (seconds). Everything runs on
// the main thread. Scene arguments (objects, transforms, cameras, terrains)
// are borrowed, never owned; a null one is refused with std::invalid_argument.
//
// Output parameters are references (`int& index`) except where a reference
// would make two overloads ambiguous; those take a pointer (`Vec3* point`,
// which may be null when the caller does not want the value).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/haptics.h"
#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine {
class GameObject;
class Transform;
class Camera;
class Terrain;
class Rigidbody;
class Texture2D;
class RenderTexture;
}  // namespace engine

class My {
public:
    My() = delete;

    // ---- chance, random directions, haptics

    // True with a chance of `Percentage` per cent: one float draw in [0, 100],
    // true when strictly below. 0 is never true, above 100 always.
    static bool Rand(float Percentage);
    // A direction of length 1 from three draws in [-1, 1] (x, y, z) normalised;
    // the zero vector when the draws are too short to normalise. Not uniform
    // over the sphere: the cube's corners are favoured.
    static engine::Vec3 RandomVector3();
    // RandomVector3() scaled to length `Power`.
    static engine::Vec3 RandomVector3(float Power);
    // x in [XMin, XMax], then y, then z, each in its own range; not normalised.
    static engine::Vec3 RandomVector3(float XMin, float XMax, float YMin, float YMax, float ZMin, float ZMax);
    // One haptic feedback of `type` through engine::Haptics (default options).
    static void Vibro(engine::HapticType type = engine::HapticType::Success);

    // ---- selection and ordering

    // The element of `List` nearest to `Target` by world position; ties go to
    // the lowest index. Argument order makes no difference. The forms with
    // `index` also give that element's index. An empty list throws
    // std::out_of_range (with `index` left at 0).
    static engine::Transform* Closest(engine::Transform* Target, const std::vector<engine::Transform*>& List);
    static engine::GameObject* Closest(engine::GameObject* Target, const std::vector<engine::GameObject*>& List);
    static engine::GameObject* Closest(engine::GameObject* Target, const std::vector<engine::GameObject*>& List,
                                       int& index);
    static engine::GameObject* Closest(const std::vector<engine::GameObject*>& List, engine::GameObject* Target);
    static engine::Transform* Closest(const std::vector<engine::Transform*>& List, engine::Transform* Target);
    static engine::Transform* Closest(engine::Transform* Target, const std::vector<engine::Transform*>& List,
                                      int& index);
    static engine::GameObject* Closest(const std::vector<engine::GameObject*>& List, engine::GameObject* Target,
                                       int& index);
    static engine::Transform* Closest(const std::vector<engine::Transform*>& List, engine::Transform* Target,
                                      int& index);

    // The element farthest from `Target`; ties go to the lowest index and a
    // list whose elements all sit at `Target` gives element 0. Empty lists as
    // for Closest.
    static engine::Transform* Farest(engine::Transform* Target, const std::vector<engine::Transform*>& List);
    static engine::Transform* Farest(engine::Transform* Target, const std::vector<engine::Transform*>& List,
                                     int& index);
    static engine::GameObject* Farest(engine::GameObject* Target, const std::vector<engine::GameObject*>& List);
    static engine::GameObject* Farest(engine::GameObject* Target, const std::vector<engine::GameObject*>& List,
                                      int& index);

    // Fisher-Yates from the last position down: n elements take exactly n - 1
    // integer draws, with upper bounds n, n - 1, ..., 2 (each excluded);
    // 0 or 1 element take none. Reorders the caller's container in place and
    // returns it. The span forms take fixed-length arrays (std::array, C arrays).
    static std::vector<engine::GameObject*>& Shuffle(std::vector<engine::GameObject*>& List);
    static std::span<engine::GameObject*> Shuffle(std::span<engine::GameObject*> List);
    static std::vector<int>& Shuffle(std::vector<int>& List);
    static std::span<int> Shuffle(std::span<int> List);
    static std::vector<float>& Shuffle(std::vector<float>& List);
    static std::span<float> Shuffle(std::span<float> List);
    static std::vector<engine::Color>& Shuffle(std::vector<engine::Color>& List);
    static std::span<engine::Color> Shuffle(std::span<engine::Color> List);
    static std::vector<engine::Transform*>& Shuffle(std::vector<engine::Transform*>& List);
    static std::span<engine::Transform*> Shuffle(std::span<engine::Transform*> List);
    static std::vector<engine::Vec2>& Shuffle(std::vector<engine::Vec2>& List);
    static std::span<engine::Vec2> Shuffle(std::span<engine::Vec2> List);
    static std::vector<engine::Vec3>& Shuffle(std::vector<engine::Vec3>& List);
    static std::span<engine::Vec3> Shuffle(std::span<engine::Vec3> List);

    // Index of the first occurrence of the smallest (Minimal) or largest
    // (Maximal) value; -1 for an empty list. The running value starts at the
    // type's largest (smallest) finite value and moves on strictly smaller
    // (greater) elements; the result is the first element equal to it, so a
    // float list holding only NaN or values beyond the finite range (infinity
    // for Minimal, -infinity for Maximal) gives -1.
    static int Minimal(const std::vector<int>& List);
    static int Minimal(const std::vector<float>& List);
    static int Smallest(const std::vector<int>& List);
    static int Smallest(const std::vector<float>& List);
    static int Maximal(const std::vector<int>& List);
    static int Maximal(const std::vector<float>& List);
    static int Biggest(const std::vector<int>& List);
    static int Biggest(const std::vector<float>& List);

    // ---- per-frame easing (call once a frame)

    // The next value of `Target` on its way from `Start` to `End`, the whole
    // way taking `TimeTo` seconds when not smoothed. A value outside the span
    // restarts one hundredth of a step past `Start` and moves on in the same
    // call; a step past `End` gives exactly `End`. Smoothing scales the step by
    // min(2, max(0.27, 8p), max(0.27, 8(1 - p))), p the progress 0..1.
    // Start == End gives `Target` back unchanged. `TimeTo` must not be 0: it
    // is not checked and gives a non-finite result.
    static float Interpolate(float Target, float Start, float End, float TimeTo, bool Smooth = true);
    // As above; `Percent` receives the progress (Target - Start) / (End - Start)
    // before the step (infinite or NaN when Start == End), and exactly 1 when
    // the result is clamped to `End`.
    static float Interpolate(float Target, float Start, float End, float TimeTo, float& Percent, bool Smooth = true);
    // Component by component with the float form: each component keeps its own
    // span and progress. Quaternions are eased as four numbers, not renormalised.
    static engine::Vec3 Interpolate(engine::Vec3 Target, engine::Vec3 Start, engine::Vec3 End, float TimeTo,
                                    bool Smooth = true);
    static engine::Vec2 Interpolate(engine::Vec2 Target, engine::Vec2 Start, engine::Vec2 End, float TimeTo,
                                    bool Smooth = true);
    static engine::Quat Interpolate(engine::Quat Target, engine::Quat Start, engine::Quat End, float TimeTo,
                                    bool Smooth = true);

    // Turns `Object` a fraction deltaTime * SmoothSpeed (clamped to 0..1) of
    // the way from its rotation to the one looking at the target, world up as
    // the up hint; returns `Object`.
    static engine::Transform* LookAtSmooth(engine::Transform* Object, engine::Transform* Target,
                                           float SmoothSpeed = 1.0f);
    static engine::Transform* LookAtSmooth(engine::Transform* Object, engine::Vec3 Point, float SmoothSpeed = 1.0f);

    // ---- scene, physics and terrain

    // Whether `target` lies inside or touches the camera's view volume (the
    // main camera, or `camera`). The box tested is the world bounds of
    // target's own renderer; without one, a zero-size box at target's position
    // grown by the renderers beside every mesh filter on target and its active
    // descendants (a mesh filter without a renderer beside it adds nothing).
    // No main camera (first form) throws std::logic_error.
    static bool IsVisible(engine::GameObject* target);
    static bool IsVisible(engine::GameObject* target, engine::Camera* camera);

    // The scene object under a screen point (pixels, origin bottom-left): the
    // pointer's position unless `ScreenPoint` is given, seen by the main camera
    // unless `Cam` is given. Nearest hit of an unlimited ray against every
    // layer but the ignore-ray-cast one; the result is the hit collider's rigid
    // body's object, else the collider's own. Null on a miss, when `point`
    // (if given) becomes (-1000, -1000, -1000); on a hit it becomes the world
    // hit point. No main camera throws std::logic_error.
    static engine::GameObject* RayCast();
    static engine::GameObject* RayCast(engine::Camera* Cam);
    static engine::GameObject* RayCast(engine::Vec3 ScreenPoint);
    static engine::GameObject* RayCast(engine::Vec3* point);
    static engine::GameObject* RayCast(engine::Vec3 ScreenPoint, engine::Vec3* point);

    // The terrain's surface normal below `position` (world); positions beyond
    // the edges take the nearest edge's. Without `terrain` the scene's active
    // terrain, and std::logic_error when there is none.
    static engine::Vec3 SampleNormal(engine::Vec3 position);
    static engine::Vec3 SampleNormal(engine::Vec3 position, engine::Terrain* terrain);
    // Stands `transform` on the terrain's slope keeping its heading; with
    // `SetHeight` also moves it to the height sampled below it (measured from
    // the terrain's base, the terrain's own offset not added). Returns it.
    static engine::Transform* PlaceOnTerrain(engine::Transform* transform, bool SetHeight = true);
    static engine::Transform* PlaceOnTerrain(engine::Transform* transform, engine::Terrain* terrain,
                                             bool SetHeight = true);
    // Casts a segment from `Range` metres above to `Range` below the transform
    // against the layers in `TerrainMask` (bit 1 << layer). On a hit: with
    // `SetAngles` stands it on the hit's normal as PlaceOnTerrain does, with
    // `SetHeight` moves it to the hit's height. On a miss: moves it to
    // y = `NormalHeight` whatever `SetHeight` says. Returns it.
    static engine::Transform* PlaceOnLevel(engine::Transform* transform, uint32_t TerrainMask, float Range = 1.0f,
                                           float NormalHeight = 0.0f, bool SetHeight = true, bool SetAngles = true);

    // `obj` and every descendant, depth first in child order. A layer outside
    // 0..31 throws std::out_of_range before anything changes.
    static void SetLayerRecursively(engine::GameObject* obj, int newLayer);
    // Rigid bodies of `obj` and its descendants, depth-first pre-order, obj first.
    static std::vector<engine::Rigidbody*> GetRigidBodyRecursively(engine::GameObject* obj);
    // Breadth first from `Parent` itself: a shallower match wins, then the
    // earlier in child order. Exact, case-sensitive names; null when none.
    static engine::Transform* FindChildByName(engine::Transform* Parent, const std::string& Name);
    // Every descendant of `obj` (never obj itself) named `Name`, depth-first pre-order.
    static std::vector<engine::Transform*> FindChildrenByName(engine::Transform* obj, const std::string& Name);

    // ---- text and textures

    // A score shortened by powers of 1000 with a suffix: "", k, M, B, T, then
    // aa ... az, ba ... bz. A value from 990 up moves to the next suffix with
    // one decimal cut off towards negative infinity (990 -> "0.9k"); no
    // decimals without a suffix, for whole numbers or above 100. The decimal
    // separator is the global locale's; halves round away from zero. Negative
    // values are shown whole without a suffix ("-0" is shown as "0"); beyond
    // "bz" the number keeps growing. NaN shows as "NaN", negative infinity as
    // "-Infinity", and infinity runs through the whole table: "Infinitybz".
    static std::string ScoreShow(double Score);
    static std::string ScoreShow(float Score);
    static std::string ScoreShow(int Score);
    // "mm:ss" for a timer in seconds (62:05 for 3725: minutes are not wrapped),
    // each part zero-padded when it is 9 or less, truncated towards zero; with
    // `FPSShow` followed by " " and the whole frames per second from the last
    // frame time. `Result` is not read. Values beyond the 32-bit range saturate
    // and NaN counts as 0 (a frame time of 0 shows 2147483647 frames); a
    // negative timer comes out as the rule gives it ("0-1:0-5" for -65).
    static std::string TimeMinSec(const std::string& Result, float Timer, bool FPSShow = false);
    // A new texture of width x height holding `src` drawn over all of it with
    // `mode`: through a render target of the render device when it has a GPU,
    // the same filters computed on the CPU otherwise. Leaves `src` with filter
    // `mode` and a recalculated mip chain. The result (owned by the caller, not
    // yet on the GPU) is RGBA8 with mipmaps. The scratch render target is
    // released and the previously active one restored before returning.
    // Throws std::invalid_argument for a null or empty source or a size below
    // 1, std::runtime_error when the device fails to draw or read back.
    static std::unique_ptr<engine::Texture2D> TextureScale(engine::Texture2D* src, int width, int height,
                                                           engine::FilterMode mode = engine::FilterMode::Trilinear);

private:
    static std::vector<engine::Transform*> FindChildrenByNameRecursion(engine::Transform* obj, const std::string& Name);
    // Draws `src` with filter `fmode` into a new width x height target and
    // makes it the active one for the read-back that follows; the caller owns it.
    static std::unique_ptr<engine::RenderTexture> _gpu_scale(engine::Texture2D* src, int width, int height,
                                                             engine::FilterMode fmode);
};
