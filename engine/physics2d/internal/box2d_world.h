// The Box2D side of PhysicsWorld2D: records behind the handles and the
// library objects they own. Included only by the 2D physics .cpp files.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "engine/core/slot_pool.h"
#include "engine/physics/contact_diff.h"
#include "engine/physics2d/internal/physics_world2d.h"

namespace engine {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

struct Shape2DRec {
    Shape2DDesc desc;
    Body2DHandle body;
    uint64_t serial = 0;
    b2Fixture* fixture = nullptr;  // the library's object for the shape (its "fixture"), while enabled
};

struct Body2DRec {
    Body2DDesc desc;
    b2Body* body = nullptr;
    std::vector<uint32_t> shapes;  // creation order
    // A kinematic move waiting for the next step.
    bool hasTarget = false;
    b2Vec2 target{0, 0};
    float targetAngle = 0;  // radians
};

struct Pair2D : ContactPairKey {
    Shape2DHandle a, b;  // a has serial lo
    Vec2 point, normal;
};

struct PhysicsWorld2D::Impl {
    b2World world{b2Vec2(0, -9.81f)};
    SlotPool<Body2DRec, Body2DHandle> bodies{"2D body"};
    SlotPool<Shape2DRec, Shape2DHandle> shapes{"2D shape"};
    uint64_t nextSerial = 1;
    ContactDiff<Pair2D, Contact2DEvent> contacts;

    // Solid shapes share the body's mass by area.
    void UpdateMass(Body2DRec& b);
    void MakeFixture(uint32_t slot);
    void DropFixture(Shape2DRec& r);
    // Drops the shape's contacts; with `report`, they end at the next step.
    void ForgetPairs(uint64_t serial, bool report);
    void WakeAround(const b2AABB& box);
    b2AABB BodyBounds(const Body2DRec& b) const;
    void TrackContacts();
};

}  // namespace engine
