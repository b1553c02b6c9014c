/*
 * Turns a camera component's fields into matrices, picks which cameras are in use, and converts
 * points between world, viewport and screen space. World-to-viewport conversion multiplies by the
 * view-projection matrix, and screen conversions then add or remove the pixel rectangle. The way
 * back unprojects two points into a ray, which is walked to the wanted depth. Matrices are rebuilt
 * from the current fields and transform on each call, so a changed field takes effect at once, and
 * a loop over many points repeats that work.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/render/internal/frame_plan.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(Camera) {
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("orthographic", &Camera::orthographic);
    t.Field("orthographicSize", &Camera::orthographicSize);
    t.Field("nearClip", &Camera::nearClip);
    t.Field("farClip", &Camera::farClip);
    t.Field("clearColor", &Camera::clearColor);
    t.Field("clearFlags", &Camera::clearFlags);
    t.Field("depth", &Camera::depth);
    t.Field("cullingMask", &Camera::cullingMask);
    t.Field("targetTexture", &Camera::targetTexture);
    t.Indexed();
}

namespace {
bool Usable(const Camera* c) { return c->enabled && c->gameObject()->activeInHierarchy(); }
}  // namespace

std::vector<Camera*> Camera::allCameras() {
    Engine* e = Engine::Current();
    return e ? allCameras(e->world()) : std::vector<Camera*>{};
}

std::vector<Camera*> Camera::allCameras(World& world) {
    std::vector<Camera*> out;
    allCameras(world, out);
    return out;
}

void Camera::allCameras(World& world, std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : world.Components<Camera>())
        if (Usable(c)) out.push_back(c);
}

Camera* Camera::main() {
    Engine* e = Engine::Current();
    return e ? main(e->world()) : nullptr;
}

Camera* Camera::main(World& world) {
    Camera* first = nullptr;
    for (Camera* c : world.Components<Camera>()) {
        if (!Usable(c)) continue;
        if (c->gameObject()->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

int Camera::targetWidth() const {
    RenderTexture* t = targetTexture.get();
    return t ? t->width() : Screen::width();
}

int Camera::targetHeight() const {
    RenderTexture* t = targetTexture.get();
    return t ? t->height() : Screen::height();
}

// Clamps the edges rather than the size, so a rect hanging off the target is cut, not shifted: x
// -0.25 with width 0.5 on an 800 pixel target gives x 0 and width 200.
Rect Camera::pixelRect() const {
    float w = float(targetWidth()), h = float(targetHeight());
    float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    float x1 = std::clamp(rect.xMax(), 0.0f, 1.0f), y1 = std::clamp(rect.yMax(), 0.0f, 1.0f);
    return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    // A viewport with no height gets a ratio of 1 instead of a division by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    return Mat4::View(t->position(), t->rotation().Normalized());
}

Mat4 Camera::projectionMatrix() const { return render_internal::CameraProjection(Describe(), aspect()); }

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Mat4 vp = viewProjectionMatrix();
    float x = vp.at(0, 0) * world.x + vp.at(0, 1) * world.y + vp.at(0, 2) * world.z + vp.at(0, 3);
    float y = vp.at(1, 0) * world.x + vp.at(1, 1) * world.y + vp.at(1, 2) * world.z + vp.at(1, 3);
    float w = vp.at(3, 0) * world.x + vp.at(3, 1) * world.y + vp.at(3, 2) * world.z + vp.at(3, 3);
    // Keeps the divisions below finite for a point level with the camera, and keeps w's sign so
    // the point stays on its side.
    if (std::fabs(w) < 1e-8f) w = w < 0 ? -1e-8f : 1e-8f;
    // Depth is measured in world units along forward, not taken from clip space, so
    // ViewportToWorldPoint can take this z straight back.
    float depthAlong = Dot(world - transform()->position(), transform()->forward());
    return {(x / w) * 0.5f + 0.5f, (y / w) * 0.5f + 0.5f, depthAlong};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 v = WorldToViewportPoint(world);
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vec3 Camera::ScreenToViewport(Vec3 s) const {
    Rect r = pixelRect();
    // An empty viewport maps to its centre, 0.5, on the axis that has no size.
    return {r.width > 0 ? (s.x - r.x) / r.width : 0.5f, r.height > 0 ? (s.y - r.y) / r.height : 0.5f, s.z};
}

Ray Camera::ViewportPointToRay(Vec3 v) const {
    Mat4 inv = viewProjectionMatrix().Inverse();
    // Viewport 0..1 becomes -1..1, so 0.75 gives 0.5; depth -1 is the near plane and 1 the far
    // plane.
    Vec3 ndc{v.x * 2 - 1, v.y * 2 - 1, -1};
    Vec3 nearPoint = inv.MultiplyPoint(ndc);
    Vec3 farPoint = inv.MultiplyPoint({ndc.x, ndc.y, 1});
    return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(Vec3 s) const { return ViewportPointToRay(ScreenToViewport(s)); }

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
    Ray r = ViewportPointToRay(v);
    Vec3 forward = transform()->forward();
    // Walk from the near plane to the wanted distance along the forward axis.
    float nearDepth = Dot(r.origin - transform()->position(), forward);
    float along = Dot(r.direction, forward);
    // A ray that hardly advances along forward never reaches the depth, and dividing by `along`
    // would blow up, so the near point is returned.
    if (along < 1e-6f) return r.origin;
    // With the near point at depth 0.3, `along` 0.5 and z 10, the ray parameter is 9.7 / 0.5 =
    // 19.4.
    return r.GetPoint((v.z - nearDepth) / along);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const { return ViewportToWorldPoint(ScreenToViewport(s)); }

CameraDesc Camera::Describe() const {
    CameraDesc d;
    const Transform* t = transform();
    d.position = t ? t->position() : Vec3{};
    d.rotation = t ? t->rotation() : Quat{};
    d.orthographic = orthographic;
    d.fieldOfView = fieldOfView;
    d.orthographicSize = orthographicSize;
    d.nearClip = nearClip;
    d.farClip = farClip;
    d.clearColor = clearColor;
    static constexpr ClearMode kClear[] = {ClearMode::ColorAndDepth, ClearMode::DepthOnly, ClearMode::Nothing};
    // The table is indexed by CameraClearFlags, so its order must follow that enum; a value
    // outside it is clamped, 7 becoming Nothing.
    d.clear = kClear[std::clamp(static_cast<int>(clearFlags), 0, 2)];
    d.depth = depth;
    d.viewport = rect;
    // The default -1 becomes 0xFFFFFFFF, the bit pattern with every layer seen.
    d.cullingMask = static_cast<uint32_t>(cullingMask);
    return d;
}

}  // namespace engine
