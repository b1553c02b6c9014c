// Fits the scene's cameras to the real screen when the scene starts
// (execution order 10, before the hub enters the first state).
//
// The scene is laid out for `targetResolution`. A perspective camera keeps the
// horizontal angle it has on a screen of that shape: its vertical field of
// view becomes 2·atan(tan(base/2) · targetAspect / screenAspect), so taller
// screens show more above and below, wider ones less. An orthographic camera
// keeps its horizontal extent the same way: size = base × targetAspect /
// screenAspect. Aspects are width / height; the screen size comes from
// engine::Screen (pixels). Screens wider than `widestFittedAspect` (3:4
// unless set) are fitted as that shape, so landscape and square screens keep
// the whole play column and show more of the world at the sides.
//
// Every change of the screen's size (a window resized, a phone rotated) is
// seen in the next frame update and fits the cameras again.
//
// Each camera's base value (field of view in degrees, or orthographic size in
// world units) is read once, when the camera is taken in; every Resize starts
// again from it, so fitting never drifts. Cameras are scene components held
// by handle; destroyed ones are skipped. Main thread only.
#pragma once

#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "framework/ui/camera_fit.h"

namespace Brastel {

class CameraInstaller : public engine::Component {
    ENGINE_OBJECT(CameraInstaller, engine::Component)
public:
    // Master switch: when false nothing is fitted.
    bool scaleFOV = false;
    // Fit every camera on an active object of the scene instead of `cameras`.
    bool allCameras = false;
    // Clamp the target aspect (not the screen's) into screenRatioClamp.
    bool clampAspectRatio = false;
    std::vector<engine::Ref<engine::Camera>> cameras;
    // The screen size (width, height) the scene is designed for; height non-zero.
    engine::Vec2 targetResolution{1080, 1920};
    // (minimum, maximum) of the target aspect when clamping.
    engine::Vec2 screenRatioClamp{0, 1};
    // The widest screen aspect fitted as itself; wider screens are fitted as
    // this one (or as the target, if that is wider). 0: no limit.
    float widestFittedAspect = CameraFit::kWidestFittedAspect;

    // Each fitted camera with its base value, in the order they were taken in.
    const std::vector<std::pair<engine::Ref<engine::Camera>, float>>& fovDictionary() const { return fovDictionary_; }

    // Takes in the cameras (keeping any added before) and fits them; nothing
    // when scaleFOV is false.
    void Start() override;
    // Fits again when the screen's size differs from the last fit's.
    void Update() override;
    // Fits every taken-in camera to the current screen. Logs and changes
    // nothing when switched off, when targetResolution has no height, or while
    // the screen has no height.
    void Resize();
    // Takes in a camera created after the start step and, if autoResize, fits
    // them all. A camera already taken in is logged and left as it is.
    void AddCamera(engine::Camera* camera, bool autoResize = true);

private:
    void TakeIn(engine::Camera* camera);
    bool Has(const engine::Camera* camera) const;

    std::vector<std::pair<engine::Ref<engine::Camera>, float>> fovDictionary_;
    // The screen size of the last fit (tried, if it could not be done).
    int fittedWidth_ = 0, fittedHeight_ = 0;
    bool fitting_ = false;  // the start step ran with fitting on
};

}  // namespace Brastel
