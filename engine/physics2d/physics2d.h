// 2D physics in the x/y plane for game code: bodies, colliders, the collision
// handed to 2D contact callbacks, and gravity. Simulated by the engine's
// Physics2DModule (physics2d_module.h), which the first of these components
// switched on adds to its engine.
//
// Same rules as in 3D (see collider.h and rigidbody.h): a collider belongs to
// the nearest Rigidbody2D above it or else to its object's implicit body
// (static until code moves the object, kinematic from then on, so a moved
// collider pushes what it meets); callbacks go to the
// components of both sides' objects after each physics step, exits first;
// switching off or deactivating ends contacts at the next step with exits,
// destroying makes them vanish. Contacts need a dynamic body on one side,
// triggers included. A body keeps its object's z; its rotation is about z
// only (degrees, counter-clockwise).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/handle.h"
#include "engine/physics/physics.h"  // ForceMode

namespace engine {

enum class RigidbodyType2D : uint8_t { Dynamic, Kinematic, Static };

}  // namespace engine

ENGINE_ENUM(engine::RigidbodyType2D, {"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2})

namespace engine {

struct Body2DTag;
struct Shape2DTag;
struct Shape2DDesc;
class Physics2DModule;
class Rigidbody2D;
class Collider2D;

class Physics2D {
public:
    // m/s^2, (0, -9.81) until set. Setting it adds the 2D module to the
    // current engine if it has none.
    static Vec2 gravity();
    static void SetGravity(Vec2 g);
};

class Rigidbody2D final : public Component {
    ENGINE_OBJECT(Rigidbody2D, Component)
public:
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    float mass = 1;  // kg, spread over the solid colliders
    float gravityScale = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool freezeRotation = false;
    Vec2 velocity;               // m/s
    float angularVelocity = 0;   // degrees per second

    void AddForce(Vec2 force, ForceMode mode = ForceMode::Force);
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~Rigidbody2D() override;

private:
    friend class Physics2DModule;
    Physics2DModule* module_ = nullptr;
    Handle<Body2DTag> body_;
    // The fields as the world was last given them: only what code changed
    // since is pushed.
    struct Synced {
        RigidbodyType2D type = RigidbodyType2D::Dynamic;
        float mass = 0, gravityScale = 0, drag = 0, angularDrag = 0;
        bool freezeRotation = false;
    } synced_;
    Vec2 pose_;  // the pose last pushed or pulled
    float angle_ = 0;
    uint64_t syncedAt_ = 0;  // Transform::ChangeClock() when the pose was last looked at
    Vec2 knownVelocity_;
    float knownAngularVelocity_ = 0;
    std::vector<std::pair<Vec2, ForceMode>> pendingForces_;
};

class Collider2D : public Component {
    ENGINE_OBJECT(Collider2D, Component)
public:
    bool isTrigger = false;
    Vec2 offset;  // in the object's space
    float friction = 0.4f;
    float bounciness = 0;

    Rigidbody2D* attachedRigidbody() const;

    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;
    ~Collider2D() override;

protected:
    // The shape in the collider's own space with `scale` (positive) applied.
    virtual void Describe(Shape2DDesc& d, Vec2 scale) const = 0;

private:
    friend class Physics2DModule;
    Physics2DModule* module_ = nullptr;
    Handle<Shape2DTag> shape_;
    Ref<Rigidbody2D> attached_;
    int64_t implicitOwner_ = 0;  // the instance id of the object whose implicit body holds the shape
    // Where the shape sits on its body, worked out again only when the
    // transform or one above it changed or the owner did.
    struct Placement {
        Vec2 position;
        float angle = 0, cos = 1, sin = 0;  // degrees about z, and its rotation
        Vec2 scale{1, 1};
    } placement_;
    uint64_t syncedAt_ = 0;  // Transform::ChangeClock() at the last sync
    uint64_t ownersEpoch_ = 0;  // the module's owners epoch when the owner was last found
};

class BoxCollider2D final : public Collider2D {
    ENGINE_OBJECT(BoxCollider2D, Collider2D)
public:
    Vec2 size{1, 1};

protected:
    void Describe(Shape2DDesc& d, Vec2 scale) const override;
};

class CircleCollider2D final : public Collider2D {
    ENGINE_OBJECT(CircleCollider2D, Collider2D)
public:
    float radius = 0.5f;  // scaled by the larger of the x and y scales

protected:
    void Describe(Shape2DDesc& d, Vec2 scale) const override;
};

// Handed to OnCollisionEnter2D/OnCollisionExit2D; like Collision in 3D.
class Collision2D {
public:
    Collision2D(Collider2D* self, Collider2D* other, Rigidbody2D* otherBody, Vec2 point, Vec2 normal,
                int contactCount);
    // The other rigidbody's object, or the other collider's.
    GameObject* gameObject() const;
    Transform* transform() const;
    Collider2D* collider() const { return collider_.get(); }
    Rigidbody2D* rigidbody() const { return rigidbody_.get(); }
    int contactCount() const { return contactCount_; }
    Vec2 point() const { return point_; }
    Vec2 normal() const { return normal_; }  // from the other collider towards the receiver

private:
    Ref<Collider2D> self_, collider_;
    Ref<Rigidbody2D> rigidbody_;
    Vec2 point_, normal_;
    int contactCount_ = 0;
};

}  // namespace engine
