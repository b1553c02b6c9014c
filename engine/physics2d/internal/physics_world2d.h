// The 2D physics service of one scene (engine internal; game code uses the 2D
// components). Works in the x/y plane; angles in degrees, counter-clockwise.
//
// Same contract as the 3D PhysicsWorld: it owns every body and shape, callers hold
// generation-checked handles, Step(dt) is one deterministic step and the
// events after it come in a fixed order. Contacts need a dynamic body on one
// side, triggers included (two static or kinematic bodies never touch).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/handle.h"
#include "engine/physics/physics.h"  // ForceMode
#include "engine/physics/world_types.h"

namespace engine {

struct Body2DTag;
struct Shape2DTag;
using Body2DHandle = Handle<Body2DTag>;
using Shape2DHandle = Handle<Shape2DTag>;

struct Body2DDesc {
    BodyType type = BodyType::Dynamic;
    Vec2 position;
    float angleDegrees = 0;
    float mass = 1;  // kg, spread over the solid shapes by area
    float gravityScale = 1;
    float linearDamping = 0;
    float angularDamping = 0.05f;
    bool fixedRotation = false;
    uint64_t user = 0;
};

enum class Shape2DType : uint8_t { Box, Circle };

struct Shape2DDesc {
    Shape2DType type = Shape2DType::Box;
    Vec2 center;              // relative to the body
    float angleDegrees = 0;   // box rotation relative to the body
    Vec2 size{1, 1};          // box: full extents
    float radius = 0.5f;      // circle
    bool enabled = true;
    bool trigger = false;
    int layer = 0;
    float friction = 0.4f;
    float restitution = 0;
    uint64_t user = 0;
};

// A change of contact between two shapes since the previous step; `a` is
// the shape created first, the normal points from b towards a.
struct Contact2DEvent {
    ContactEventType type;
    Shape2DHandle a, b;
    Body2DHandle bodyA, bodyB;
    uint64_t userA = 0, userB = 0;
    Vec2 point;
    Vec2 normal;
};

class PhysicsWorld2D {
public:
    PhysicsWorld2D();
    ~PhysicsWorld2D();
    PhysicsWorld2D(const PhysicsWorld2D&) = delete;
    PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

    void SetGravity(Vec2 g);
    Vec2 gravity() const;

    Body2DHandle AddBody(const Body2DDesc& desc);
    // Removes the body and its shapes.
    bool RemoveBody(Body2DHandle b, ContactRemoval how = ContactRemoval::Silent);
    bool IsValid(Body2DHandle b) const;

    void SetBodyType(Body2DHandle b, BodyType type);
    BodyType GetBodyType(Body2DHandle b) const;
    // Kinematic bodies travel there during the next step (pushing what is in
    // the way); others teleport.
    void SetBodyPose(Body2DHandle b, Vec2 position, float angleDegrees);
    void GetBodyPose(Body2DHandle b, Vec2* position, float* angleDegrees) const;
    void SetMass(Body2DHandle b, float kg);
    float GetMass(Body2DHandle b) const;
    void SetGravityScale(Body2DHandle b, float scale);
    // Fractions of the velocity and the turning lost per second.
    void SetDamping(Body2DHandle b, float linear, float angular);
    void SetFixedRotation(Body2DHandle b, bool fixed);
    void SetVelocity(Body2DHandle b, Vec2 v);
    Vec2 GetVelocity(Body2DHandle b) const;
    void SetAngularVelocity(Body2DHandle b, float degreesPerSecond);
    float GetAngularVelocity(Body2DHandle b) const;
    void AddForce(Body2DHandle b, Vec2 v, ForceMode mode);
    bool IsAwake(Body2DHandle b) const;

    Shape2DHandle AddShape(Body2DHandle b, const Shape2DDesc& desc);
    bool RemoveShape(Shape2DHandle f, ContactRemoval how = ContactRemoval::Silent);
    // Puts the shape on another body, keeping its handle and identity.
    bool MoveShape(Shape2DHandle f, Body2DHandle to, const Shape2DDesc& desc);
    bool IsValid(Shape2DHandle f) const;
    // Contacts that stop because of the change end at the next step with events.
    void UpdateShape(Shape2DHandle f, const Shape2DDesc& desc);
    const Shape2DDesc* GetShapeDesc(Shape2DHandle f) const;
    Body2DHandle GetShapeBody(Shape2DHandle f) const;

    void Step(float dt);
    // Ends first (those of shapes removed with ReportEnds included), then
    // begins; each group by the shapes' creation order.
    const std::vector<Contact2DEvent>& Events() const;
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
