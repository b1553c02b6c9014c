// Ray casts from a camera through a screen point (the pointer's by default).
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "utils/my.h"

using engine::Camera;
using engine::GameObject;
using engine::Physics;
using engine::Transform;
using engine::Vec3;

namespace {

// Turns a screen point into a ray and returns the game object the ray hits. The RayCast overloads
// only fill in what the caller leaves out, the main camera or the current pointer position, and
// hand over to CastThroughScreen, which does the cast. The hit position leaves through an optional
// pointer, and kMissPoint is what that pointer receives when nothing is hit.
constexpr Vec3 kMissPoint{-1000, -1000, -1000};

Camera* MainCamera() {
    Camera* c = Camera::main();
    if (!c) throw std::logic_error("My::RayCast: the scene has no main camera");
    return c;
}

GameObject* CastThroughScreen(Camera* cam, Vec3 screenPoint, Vec3* point) {
    if (!cam) throw std::invalid_argument("My::RayCast: Cam is null");
    engine::Ray ray = cam->ScreenPointToRay(screenPoint);
    engine::RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, hit, Physics::kInfinity, engine::kDefaultRaycastLayers,
                          engine::QueryTriggerInteraction::UseGlobal)) {
        // Written on a miss too, so test the returned object, not the point: these coordinates
        // could also be a real hit position.
        if (point) *point = kMissPoint;
        return nullptr;
    }
    if (point) *point = hit.point;
    Transform* t = hit.transform();  // the rigid body's object, else the collider's
    // Null here, unlike on a miss, comes with the real hit position already stored.
    return t ? t->gameObject() : nullptr;
}

}  // namespace

GameObject* My::RayCast() { return CastThroughScreen(MainCamera(), engine::Input::mousePosition(), nullptr); }

GameObject* My::RayCast(Camera* Cam) { return CastThroughScreen(Cam, engine::Input::mousePosition(), nullptr); }

GameObject* My::RayCast(Vec3 ScreenPoint) { return CastThroughScreen(MainCamera(), ScreenPoint, nullptr); }

GameObject* My::RayCast(Vec3* point) { return CastThroughScreen(MainCamera(), engine::Input::mousePosition(), point); }

GameObject* My::RayCast(Vec3 ScreenPoint, Vec3* point) { return CastThroughScreen(MainCamera(), ScreenPoint, point); }
