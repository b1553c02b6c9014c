// A camera component: how the scene is seen, and the conversions between
// world, viewport (0..1) and screen (pixels, origin bottom-left) points.
//
// The view looks along the object's forward (+z) with its up; scale is
// ignored. Cameras draw in ascending `depth`; each clears its viewport first
// as `clearFlags` says.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/render/draw_list.h"
#include "engine/render/frustum.h"
#include "engine/render/ray.h"
#include "engine/render/render_texture.h"

namespace engine {

class World;

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera final : public Component {
    ENGINE_OBJECT(Camera, Component)
public:

    float fieldOfView = 60;      // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height, world units
    float nearClip = 0.3f;
    float farClip = 1000;
    Color clearColor{0.19f, 0.30f, 0.47f, 1};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    float depth = 0;
    int cullingMask = -1;        // bit n: layer n is seen
    Ref<RenderTexture> targetTexture;  // null: the screen
    Rect rect{0, 0, 1, 1};       // part of the target drawn into, 0..1 (set in code)

    // The enabled camera on an active object tagged "MainCamera", else the
    // first enabled one, in the current engine's scene (or in `world`); null
    // when none.
    static Camera* main();
    static Camera* main(World& world);
    // Enabled cameras on active objects of the current scene (or of `world`),
    // creation order.
    static std::vector<Camera*> allCameras();
    static std::vector<Camera*> allCameras(World& world);
    // The same into `out` (emptied first), whose memory the caller keeps.
    static void allCameras(World& world, std::vector<Camera*>& out);

    // The target's size: the screen's (engine::Screen) or the target texture's.
    int targetWidth() const;
    int targetHeight() const;
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;

    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }
    // The six planes of the view volume, for visibility tests.
    Frustum frustum() const { return Frustum::FromMatrix(viewProjectionMatrix()); }

    // x, y in pixels (origin bottom-left of the target); z the distance in
    // front of the camera along its forward axis (negative behind it).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    // The inverse: z is the distance along the forward axis.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    // From the near plane through the point (z ignored).
    Ray ScreenPointToRay(Vec3 screen) const;
    Ray ViewportPointToRay(Vec3 viewport) const;

    // What the render module draws for this camera this frame.
    CameraDesc Describe() const;

private:
    Vec3 ScreenToViewport(Vec3 screen) const;
};

}  // namespace engine

ENGINE_ENUM(engine::CameraClearFlags, {"SolidColor", 0}, {"Depth", 1}, {"Nothing", 2})
