// 3D physics for game code: force modes, layer masks and scene queries.
//
// Everything here works on the physics of the current engine's scene
// (Engine::Current() with its PhysicsModule installed); without one, queries
// hit nothing.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/core/math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// How Rigidbody::AddForce interprets its vector. Units for a body of mass m
// simulated with step dt:
//   Force          newtons, applied over the next step:  dv = F / m * dt
//   Acceleration   m/s^2, applied over the next step:    dv = a * dt
//   Impulse        newton-seconds, at once:              dv = J / m
//   VelocityChange m/s, at once:                         dv = v
enum class ForceMode : uint8_t { Force, Acceleration, Impulse, VelocityChange };

// Whether a query reports trigger colliders. UseGlobal means
// Physics::queriesHitTriggers().
enum class QueryTriggerInteraction : uint8_t { UseGlobal, Ignore, Collide };

// Layers are 0..31 (a GameObject's layer); a mask has bit (1 << layer) set
// for each layer it takes.
constexpr int kIgnoreRaycastLayer = 2;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

// The nearest hit of a query. The pointers are valid until the end of the
// frame (objects destroyed meanwhile read as dead: check IsAlive()).
struct RaycastHit {
    Vec3 point;
    Vec3 normal;  // unit, facing the ray
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's attached rigidbody, if any
    Transform* transform() const;    // of the rigidbody's object, else the collider's
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Casts reach at most PhysicsWorld::kMaxCastDistance (10 km). Rays that
    // start inside a collider do not hit it.
    static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                        uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Whether anything lies on the segment from `from` to `to`.
    static bool Linecast(Vec3 from, Vec3 to, RaycastHit& hit, uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Linecast(Vec3 from, Vec3 to, uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // m/s^2, (0, -9.81, 0) until set.
    static Vec3 gravity();
    static void SetGravity(Vec3 g);

    // What QueryTriggerInteraction::UseGlobal means for the current engine's
    // queries; true until changed. Like gravity, the setting is the engine's
    // physics module's: without one it reads true and a change is dropped.
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
};

}  // namespace engine
