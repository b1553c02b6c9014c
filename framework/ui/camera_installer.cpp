/*
 * Keeps a list of cameras with the view value each had when taken in, and recomputes their live
 * values from it. Start fills the list and makes the first fit, Update refits when the pixel size
 * differs from the one last tried, and AddCamera lets later cameras join. All of them go through
 * Resize, which reads the stored values and not the current ones, so it can run any number of
 * times.
 */
#include "framework/ui/camera_installer.h"

#include <charconv>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "framework/ui/camera_fit.h"
#include "engine/core/reflection.h"

namespace Brastel {

ENGINE_REGISTER(CameraInstaller) {
    t.Field("scaleFOV", &CameraInstaller::scaleFOV);
    t.Field("allCameras", &CameraInstaller::allCameras);
    t.Field("clampAspectRatio", &CameraInstaller::clampAspectRatio);
    t.Field("cameras", &CameraInstaller::cameras);
    t.Field("targetResolution", &CameraInstaller::targetResolution);
    t.Field("screenRatioClamp", &CameraInstaller::screenRatioClamp);
    t.Field("widestFittedAspect", &CameraInstaller::widestFittedAspect);
    t.Method("Resize", &CameraInstaller::Resize);
    t.Method("AddCamera", &CameraInstaller::AddCamera);
    t.ExecutionOrder(10);
}

namespace {

// Shortest text that reads back as the same float ("0.5625").
std::string FloatText(float v) {
    // The shortest form of a float fits well within 32 characters, so the result's error code is
    // not checked.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The unit of this number follows the projection mode at take-in, while Resize picks its formula
// by the mode it finds then. A camera must therefore keep its mode once it is in the list.
float BaseOf(const engine::Camera& c) { return c.orthographic ? c.orthographicSize : c.fieldOfView; }

}  // namespace

bool CameraInstaller::Has(const engine::Camera* camera) const {
    for (auto& [c, base] : fovDictionary_)
        if (c.get() == camera) return true;
    return false;
}

// Has to run before the camera's first fit: a value read afterwards would already be scaled and
// would be scaled again.
void CameraInstaller::TakeIn(engine::Camera* camera) { fovDictionary_.emplace_back(camera, BaseOf(*camera)); }

void CameraInstaller::Start() {
    if (!scaleFOV) return;
    std::vector<engine::Camera*> list;
    if (allCameras) {
        list = gameObject()->world()->FindObjectsOfType<engine::Camera>();
    } else {
        for (auto& c : cameras)
            if (c) list.push_back(c.get());
    }
    for (engine::Camera* c : list) {
        // One entry per camera: a camera listed twice keeps its first base value.
        if (!Has(c)) TakeIn(c);
    }
    // Update stays idle until this is set. A component that starts with scaleFOV off returns
    // above, so turning the switch on later does not start the automatic refits.
    fitting_ = true;
    Resize();
}

void CameraInstaller::Resize() {
    if (!scaleFOV) {
        engine::Log::Warning("Resize is disabled in Installer's settings");
        return;
    }
    const int width = engine::Screen::width();
    const int height = engine::Screen::height();
    // The size this fit is for, even when it can't be done: the next try
    // comes with the next change, not every frame.
    fittedWidth_ = width;
    fittedHeight_ = height;
    if (!(targetResolution.y != 0)) {
        engine::Log::Error("CameraInstaller on '" + gameObject()->name() +
                           "': targetResolution needs a non-zero height; the cameras are left as they are");
        return;
    }
    if (height <= 0 || width <= 0) {
        engine::Log::Warning("CameraInstaller: the screen has no area yet (" + std::to_string(width) + "x" +
                             std::to_string(height) + "); the cameras are left as they are");
        return;
    }
    const float screenAspect = static_cast<float>(width) / static_cast<float>(height);
    float targetAspect = targetResolution.x / targetResolution.y;
    if (clampAspectRatio) {
        // With a clamp of (0.5, 0.6), a 1080x1920 target (0.5625) passes unchanged, while
        // 1080x2400 (0.45) is raised to 0.5.
        if (targetAspect < screenRatioClamp.x) targetAspect = screenRatioClamp.x;
        else if (targetAspect > screenRatioClamp.y) targetAspect = screenRatioClamp.y;
    }
    engine::Log::Info("Current screen size is " + std::to_string(width) + "x" + std::to_string(height) +
                      ". Aspect ratio is " + FloatText(screenAspect));
    // With a 0.5625 target and a limit of 0.75, a 1920x1080 screen (about 1.78) is fitted as 0.75,
    // so an orthographic base of 5 becomes 5 × 0.5625 / 0.75 = 3.75. A 1080x2400 screen (0.45) is
    // under the limit and gives 6.25.
    const float fitted = CameraFit::FittedScreenAspect(screenAspect, targetAspect, widestFittedAspect);
    for (auto& [ref, base] : fovDictionary_) {
        engine::Camera* c = ref.get();
        if (!c) continue;
        if (c->orthographic) c->orthographicSize = CameraFit::OrthographicSize(base, targetAspect, fitted);
        else c->fieldOfView = CameraFit::FieldOfView(base, targetAspect, fitted);
    }
}

void CameraInstaller::Update() {
    // Only once the start step has fitted: switched off there is nothing to
    // keep up to date (and nothing to log every frame).
    if (!scaleFOV || !fitting_) return;
    if (engine::Screen::width() == fittedWidth_ && engine::Screen::height() == fittedHeight_) return;
    Resize();
}

void CameraInstaller::AddCamera(engine::Camera* camera, bool autoResize) {
    // With scaleFOV off the camera is not remembered either, so it has to be added again if
    // fitting is wanted later.
    if (!scaleFOV || !camera) return;
    if (Has(camera)) {
        engine::Log::Warning("Camera was already added");
        return;
    }
    // If this happens before Start, Start finds the entry through Has and keeps this base instead
    // of reading the already fitted value.
    TakeIn(camera);
    if (autoResize) Resize();
}

}  // namespace Brastel
