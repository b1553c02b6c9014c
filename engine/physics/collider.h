// 3D colliders: the shapes of scene objects for contacts and queries.
//
// A collider belongs to the nearest Rigidbody on its object or above it and
// moves with it; without one it is static and moves only when code moves its
// transform (pushed to the physics before each step, so contacts follow).
// Sizes are in the object's space: the transform's world scale applies.
//
// Contact callbacks (see Component) go, after each physics step, to every
// component of the collider's object, and of its Rigidbody's object when that
// is another one; disabled components included. All exits of a step come
// first, then all enters, each in the creation order of the colliders.
// Collisions are tracked between solid colliders when at least one side is
// dynamic; triggers report any collider they overlap.
//
// When contacts stop:
// - collider switched off (enabled = false) or its object deactivated: its
//   contacts end at the next physics step, with exit callbacks to both sides
//   still alive then;
// - collider or its object destroyed: its contacts vanish, no exit callback
//   to anyone;
// - a callback that destroys objects: they get no further callback, the
//   delivery of the other contacts goes on.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/internal/handle.h"

namespace engine {

struct ShapeTag;
struct ShapeDesc;
struct BodyTag;
class PhysicsModule;
class Rigidbody;
struct ImplicitBody;

class Collider : public Component {
    ENGINE_OBJECT(Collider, Component)
public:
    // Reports overlaps (OnTriggerEnter/Exit) instead of colliding.
    bool isTrigger = false;
    float friction = 0.6f;    // touching pairs use the mean of theirs
    float bounciness = 0.0f;  // 0..1, mixed the same way

    // The Rigidbody it moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;
    ~Collider() override;

protected:
    // The shape in the collider's own space with `scale` (positive) applied.
    // `withData`: also the bulky parts (terrain samples).
    virtual void Describe(ShapeDesc& d, Vec3 scale, bool withData) const = 0;
    // Changes when data Describe leaves out without `withData` changes.
    virtual uint64_t DataVersion() const { return 0; }
    // Aligned with the world axes whatever the object's rotation (terrains).
    virtual bool WorldAligned() const { return false; }
    // For a subclass that Describe()s its shape from the fields in
    // [begin, end) of its own memory (a multiple of 4 bytes, at most 32) and
    // the scale alone, called from its constructor: while those fields, the
    // base fields, the layer and the scale keep their bits, a physics step
    // knows the shape it pushed is still right without describing it again.
    void ShapeFieldsAre(const void* begin, const void* end);

private:
    friend class PhysicsModule;
    PhysicsModule* module_ = nullptr;  // the module that holds shape_
    Handle<ShapeTag> shape_;
    Ref<Rigidbody> attached_;
    uint64_t pushedVersion_ = 0;
    // Where the shape sits, from the transforms as they were at the last sync.
    struct Placement {
        Vec3 scale;           // |lossyScale|
        Vec3 position;        // relative to the body
        Quat rotation;        // relative to the body
        Quat bodyRotation;    // of the body in the world
    };
    Placement placement_;
    // From here on, what each step looks at, together.
    ImplicitBody* implicit_ = nullptr;  // the object's implicit body when it holds shape_
    uint64_t syncedAt_ = 0;     // Transform::ChangeClock() at the last sync
    uint64_t ownersEpoch_ = 0;  // the module's owners epoch then
    bool reportedBad_ = false;  // an invalid shape was logged once
    uint32_t group_ = 0;        // the module's group of its top-level object
    // The block named by ShapeFieldsAre: offset from this, size in words.
    uint16_t fieldsAt_ = 0;
    uint8_t fieldWords_ = 0;
    // Set by a sync that left the world holding what the collider describes,
    // from a placement that depends on the scale alone; with the bits it was
    // described from. Cleared by any other sync.
    bool quiet_ = false;
    uint64_t quietAt_ = 0;  // the world's Removals() then: shape_ is valid while it reads so
    struct Seen {
        uint32_t fields[8];
        uint32_t friction, bounciness;
        int layer;
        bool trigger;
    };
    Seen seen_{};
};

class BoxCollider final : public Collider {
    ENGINE_OBJECT(BoxCollider, Collider)
public:
    BoxCollider() { ShapeFieldsAre(&center, &size + 1); }
    Vec3 center;
    Vec3 size{1, 1, 1};  // full extents

protected:
    void Describe(ShapeDesc& d, Vec3 scale, bool withData) const override;
};

class SphereCollider final : public Collider {
    ENGINE_OBJECT(SphereCollider, Collider)
public:
    SphereCollider() { ShapeFieldsAre(&center, &radius + 1); }
    Vec3 center;
    float radius = 0.5f;  // scaled by the largest scale axis

protected:
    void Describe(ShapeDesc& d, Vec3 scale, bool withData) const override;
};

class CapsuleCollider final : public Collider {
    ENGINE_OBJECT(CapsuleCollider, Collider)
public:
    CapsuleCollider() { ShapeFieldsAre(&center, &direction + 1); }
    Vec3 center;
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // axis: 0 x, 1 y, 2 z

protected:
    void Describe(ShapeDesc& d, Vec3 scale, bool withData) const override;
};

}  // namespace engine
