// How a body sits in the library's world (see bullet_world.h): rebuilt from
// its enabled shapes whenever they, its type or its centre of mass change.
#include <algorithm>
#include <cmath>

#include "engine/physics/internal/bullet_world.h"

namespace engine {
namespace {

// Ignores w, so for unit quaternions both q and -q of the identity pass.
bool IsIdentity(Quat q) { return std::fabs(q.x) < 1e-6f && std::fabs(q.y) < 1e-6f && std::fabs(q.z) < 1e-6f; }

float Volume(const ShapeDesc& d) {
    float r = std::max(d.radius, kMinExtent);
    switch (d.type) {
        case ShapeType::Box: return std::max(d.size.x * d.size.y * d.size.z, 1e-9f);
        case ShapeType::Sphere: return 4.0f / 3.0f * kPi * r * r * r;
        case ShapeType::Capsule: return kPi * r * r * std::max(d.height - 2 * r, 0.0f) + 4.0f / 3.0f * kPi * r * r * r;
        case ShapeType::Terrain: return 1e-9f;
    }
    return 1e-9f;
}

}  // namespace

// A terrain's centre field is its corner, so half the size is added in its rotated frame: size
// (100, 20, 100) at the origin gives (50, 10, 50).
Vec3 ShapeOrigin(const ShapeDesc& d) {
    if (d.type == ShapeType::Terrain)
        return d.center + d.rotation * Vec3{d.terrain.size.x * 0.5f, d.terrain.size.y * 0.5f, d.terrain.size.z * 0.5f};
    return d.center;
}

// Takes the body out of the world before its shape changes. Trigger objects leave the world before
// they are freed, since the world keeps plain pointers to them, and the empty shape goes in before
// the compound is released for the same reason.
void PhysicsWorld::Impl::Detach(BodyRec& b) {
    if (b.rigid->getBroadphaseHandle()) world.removeRigidBody(b.rigid.get());
    for (uint32_t s : b.triggers)
        if (ShapeRec* r = shapes.At(s); r && r->triggerObject) {
            world.removeCollisionObject(r->triggerObject.get());
            r->triggerObject.reset();
            --triggerObjects;
        }
    b.triggers.clear();
    b.rigid->setCollisionShape(&emptyShape);
    b.compound.reset();
    b.children.clear();
    b.single = kNoSlot;
}

void PhysicsWorld::Impl::Rebuild(uint32_t slot) {
    Vec3 p;
    Quat q;
    // The pose is read first because the library transform includes b.offset, which the rebuild
    // replaces.
    GetPose(*bodies.At(slot), &p, &q);
    Rebuild(slot, p, q);
}

void PhysicsWorld::Impl::Rebuild(uint32_t slot, Vec3 pos, Quat rot) {
    BodyRec& b = *bodies.At(slot);
    DropVehicle(b);
    Detach(b);

    // Bodies are rebuilt in play (a collider that starts to move, pieces set
    // loose): the two lists keep their memory between rebuilds.
    thread_local std::vector<uint32_t> solid, trig;
    // The lists outlive the call, so they must be emptied here. RebuildVehicle runs after their
    // last use.
    solid.clear();
    trig.clear();
    for (uint32_t s : b.shapes) {
        ShapeRec& r = *shapes.At(s);
        if (!r.shape) continue;
        (r.desc.trigger ? trig : solid).push_back(s);
    }

    Vec3 com = b.com;
    // Without a set centre, solid shapes are averaged by volume and triggers do not count: volume
    // 1 at x = 0 and volume 3 at x = 4 give x = 3.
    if (!b.comSet) {
        float total = 0;
        Vec3 acc;
        for (uint32_t s : solid) {
            const ShapeDesc& d = shapes.At(s)->desc;
            float v = Volume(d);
            acc += ShapeOrigin(d) * v;
            total += v;
        }
        com = total > 0 ? acc / total : Vec3{};
    }

    btCollisionShape* used = &emptyShape;
    b.solidLayers = 0;
    // A lone unrotated shape within 1e-6 of the centre of mass can be used directly, as the body
    // transform alone places it. Anything else needs a compound.
    if (solid.size() == 1 && IsIdentity(shapes.At(solid[0])->desc.rotation) &&
        (com - ShapeOrigin(shapes.At(solid[0])->desc)).SqrLength() < 1e-12f) {
        b.single = solid[0];
        b.offset = ShapeOrigin(shapes.At(solid[0])->desc);
        used = shapes.At(solid[0])->shape.get();
    } else {
        b.offset = com;
        if (!solid.empty()) {
            // The bounding tree inside the compound is switched on only above 8 children.
            b.compound = std::make_unique<btCompoundShape>(solid.size() > 8, static_cast<int>(solid.size()));
            for (uint32_t s : solid) {
                const ShapeDesc& d = shapes.At(s)->desc;
                // Bullet takes the body origin as the centre of mass, so children are shifted back
                // by it: a shape at x = 2 with the centre at x = 3 sits at -1. b.children follows
                // the same order, so a child index leads to its shape slot.
                b.compound->addChildShape(ToBt(ShapeOrigin(d) - com, d.rotation), shapes.At(s)->shape.get());
                b.children.push_back(s);
            }
            used = b.compound.get();
        }
    }
    for (uint32_t s : solid) b.solidLayers |= 1u << (shapes.At(s)->desc.layer & 31);

    btRigidBody& rb = *b.rigid;
    rb.setCollisionShape(used);
    // The library body carries one friction and one restitution, so the first solid shape decides
    // for all of them.
    const ShapeDesc* mat = solid.empty() ? nullptr : &shapes.At(solid[0])->desc;
    rb.setFriction(mat ? mat->friction : 0.6f);
    rb.setRestitution(mat ? mat->restitution : 0.0f);
    rb.setDamping(b.desc.linearDamping, b.desc.angularDamping);

    // Both type flags are cleared first so that nothing of the previous body type remains.
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    int group = kGroupStatic, mask = kGroupDynamic | kGroupTrigger;
    switch (b.desc.type) {
        case BodyType::Dynamic: {
            // Bullet treats zero mass as immovable, hence the floor. A body without solid shapes
            // gets an inertia of a tenth of its mass on each axis, so that it can still turn.
            float m = std::max(b.desc.mass, 1e-6f);
            btVector3 inertia(0, 0, 0);
            if (used == &emptyShape)
                inertia = btVector3(0.1f, 0.1f, 0.1f) * m;
            else
                used->calculateLocalInertia(m, inertia);
            rb.setCollisionFlags(flags);
            rb.setMassProps(m, inertia);
            // A body with wheels is never allowed to fall asleep.
            rb.forceActivationState(b.wheels.empty() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
            rb.setDeactivationTime(0);
            group = kGroupDynamic;
            mask = kGroupAll;
            break;
        }
        case BodyType::Kinematic:
            rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb.setMassProps(0, btVector3(0, 0, 0));
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            rb.forceActivationState(DISABLE_DEACTIVATION);
            group = kGroupKinematic;
            break;
        case BodyType::Static:
            rb.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
            rb.setMassProps(0, btVector3(0, 0, 0));
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            rb.forceActivationState(ACTIVE_TAG);  // addRigidBody puts it to sleep
            break;
    }
    rb.updateInertiaTensor();
    // With no solid shape the body still moves in the world but collides with nothing.
    if (solid.empty()) group = mask = 0;

    // The offset turns with the body: (1, 0, 0) under a quarter turn about z becomes (0, 1, 0).
    btTransform t = ToBt(pos + rot * b.offset, rot);
    b.basisFrom = false;
    rb.setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the difference between these two transforms,
    // so setting both keeps a rebuild from looking like motion.
    rb.setInterpolationWorldTransform(t);
    if (!b.parked) world.addRigidBody(&rb, group, mask);
    // Must follow setMassProps, since Bullet stores gravity multiplied by mass, and addRigidBody,
    // which may set gravity itself.
    ApplyGravity(b);
    LiveChanged();

    btTransform bodyT = ToBt(pos, rot);
    // A parked body stays out of the world, and so do its triggers.
    if (b.parked) trig.clear();
    for (uint32_t s : trig) {
        ShapeRec& r = *shapes.At(s);
        r.triggerObject = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *r.triggerObject;
        o.setCollisionShape(r.shape.get());
        o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // The two indices lead from an overlap back to the body slot and the shape slot.
        o.setUserIndex(static_cast<int>(slot));
        o.setUserIndex2(static_cast<int>(s));
        o.setWorldTransform(bodyT * ToBt(ShapeOrigin(r.desc), r.desc.rotation));
        // Always awake, so overlaps with resting and static shapes are still checked.
        o.forceActivationState(DISABLE_DEACTIVATION);
        world.addCollisionObject(&o, kGroupTrigger, kGroupAll);
        ++triggerObjects;
        b.triggers.push_back(s);
    }

    if (!b.wheels.empty()) RebuildVehicle(slot);
}

void PhysicsWorld::Impl::ApplyGravity(BodyRec& b) {
    btRigidBody& rb = *b.rigid;
    if (b.desc.type == BodyType::Dynamic && b.desc.useGravity) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(world.getGravity());
    } else {
        // The flag stops later changes of world gravity from reaching this body; the zero clears
        // what was stored before.
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
}

// Trigger objects are separate from the body and do not follow it by themselves. Without
// refreshBounds their broadphase boxes are not updated here.
void PhysicsWorld::Impl::SyncTriggers(BodyRec& b, bool refreshBounds) {
    if (b.triggers.empty()) return;
    Vec3 p;
    Quat q;
    GetPose(b, &p, &q);
    btTransform bodyT = ToBt(p, q);
    for (uint32_t s : b.triggers) {
        ShapeRec& r = *shapes.At(s);
        r.triggerObject->setWorldTransform(bodyT * ToBt(ShapeOrigin(r.desc), r.desc.rotation));
        if (refreshBounds) world.updateSingleAabb(r.triggerObject.get());
    }
}

namespace {
struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!o->isStaticOrKinematicObject()) o->activate(true);
        return true;
    }
};
}  // namespace

// Padding by the contact offset also reaches bodies resting just outside the box. The test
// compares bounding boxes, so it can wake bodies that touch nothing.
void PhysicsWorld::Impl::WakeAround(const btVector3& mn, const btVector3& mx) {
    WakeCallback cb;
    btVector3 pad(kContactOffset, kContactOffset, kContactOffset);
    broadphase.aabbTest(mn - pad, mx + pad, cb);
}

}  // namespace engine
