// PhysicsWorld: the world, the body API and stepping on Bullet. How a body is
// laid out in the library is in physics_body_layout.cpp, shapes in
// physics_shapes.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/internal/bullet_world.h"
#include "engine/physics/internal/scoped_clock.h"

namespace engine {
namespace {

// Bullet's defaults (0.8 m/s, 1 rad/s) put slowly rolling things to sleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

// Materials of two touching bodies mix by their mean, so one bouncy or slippery
// shape behaves so against any default one.
btScalar MeanFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // Friction 0.2 against 1.0 gives 0.6, where Bullet's own product rule would give 0.2.
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar MeanRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

// Whether two rotations have the same bits (a call, not an inlined
// compare, is what memcmp became here).
bool SameRotation(const Quat& a, const Quat& b) {
    // The two 64-bit words below must cover the whole quaternion. Comparing bits makes 0 and -0
    // differ, which costs the caller only a recomputation.
    static_assert(sizeof(Quat) == 16);
    uint64_t x[2], y[2];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

}  // namespace

btDefaultCollisionConstructionInfo PairPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kPairPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kPairPoolSize;
    return info;
}

PhysicsWorld::Impl::Impl() {
    KeepFixedPools(config);
    // These two callbacks are globals of Bullet, shared by every world in the process, so they
    // must not depend on the state of one world.
    gCalculateCombinedFrictionCallback = &MeanFriction;
    gCalculateCombinedRestitutionCallback = &MeanRestitution;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, -9.81f, 0));
}

PhysicsWorld::Impl::~Impl() {
    // Bullet's world walks its objects when destroyed: take them all out first.
    for (uint32_t i = 0; i < bodies.Capacity(); ++i)
        if (BodyRec* b = bodies.At(i)) {
            DropVehicle(*b);
            Detach(*b);
        }
}

void PhysicsWorld::Impl::GetPose(const BodyRec& b, Vec3* p, Quat* q) const {
    const btTransform& t = b.rigid->getWorldTransform();
    Quat rot = FromBt(t.getRotation());
    if (q) *q = rot;
    // Bullet's origin is the center of mass, and `offset` leads there from the body's origin in
    // body space. With offset (0, 1, 0), no rotation and Bullet's origin at (0, 5, 0), the body is
    // at (0, 4, 0).
    if (p) *p = FromBt(t.getOrigin()) - rot * b.offset;
}

// Gives kinematic bodies the velocity that carries them from their last saved pose to the present
// one, so that contacts feel them move. A body that only shifted takes a short path; a turned one
// goes through the library's own calculation.
void KeptWorld::saveKinematicState(btScalar timeStep) {
    // The velocity is a distance divided by the time step, so a zero step has to leave before
    // that.
    if (timeStep == btScalar(0)) return;
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
        if (!body || body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
        // No motion states here: the world transform is the pose we gave.
        const btTransform& now = body->getWorldTransform();
        // Where the body stood when this last ran for it. SetBodyPose leaves it alone for
        // kinematic bodies, since the difference to the new pose is what the velocity is made
        // from.
        const btTransform& was = body->getInterpolationWorldTransform();
        // Bit for bit, the three rows' three values (a row's fourth float is padding).
        bool same = true;
        for (int r = 0; r < 3 && same; ++r)
            same = std::memcmp(now.getBasis()[r].m_floats, was.getBasis()[r].m_floats, 3 * sizeof(btScalar)) == 0;
        if (!same) {
            body->saveKinematicState(timeStep);
            continue;
        }
        // A shift of 0.1 m in a step of 0.02 s gives 5 m/s.
        const btVector3 linear = (now.getOrigin() - was.getOrigin()) / timeStep;
        body->setLinearVelocity(linear);
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setInterpolationLinearVelocity(linear);
        body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
        // The present pose becomes the start for the next step; a body that is not moved again
        // then gets zero velocity.
        body->setInterpolationWorldTransform(now);
    }
}

// The comma operator runs UseKeptMemoryForBullet before Impl is made, so it is in effect when
// Bullet's objects are created. bodyOwner_ reads from impl_, which therefore has to be declared
// before it in the class.
PhysicsWorld::PhysicsWorld()
    : impl_((UseKeptMemoryForBullet(), std::make_unique<Impl>())), bodyOwner_(impl_->bodies.Owner()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(Vec3 g) {
    impl_->world.setGravity(ToBt(g));
    // The library only updates awake bodies; sleepers would wake with the old pull.
    for (uint32_t i = 0; i < impl_->bodies.Capacity(); ++i)
        if (BodyRec* b = impl_->bodies.At(i)) impl_->ApplyGravity(*b);
}

Vec3 PhysicsWorld::gravity() const { return FromBt(impl_->world.getGravity()); }

BodyHandle PhysicsWorld::AddBody(const BodyDesc& desc) {
    BodyRec rec;
    rec.desc = desc;
    // The body starts with zero mass, no motion state and the shared empty shape; Rebuild below is
    // given the starting pose once the record has its slot.
    btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, &impl_->emptyShape);
    ci.m_linearSleepingThreshold = kSleepLinear;
    ci.m_angularSleepingThreshold = kSleepAngular;
    rec.rigid = std::make_unique<btRigidBody>(ci);
    BodyHandle h = impl_->bodies.Add(std::move(rec));
    BodyRec& b = *impl_->bodies.Get(h);
    // Leads from a Bullet object back to the slot of its record.
    b.rigid->setUserIndex(static_cast<int>(h.index));
    b.rigid->setUserIndex2(-1);
    impl_->Rebuild(h.index, desc.position, desc.rotation.Normalized());
    return h;
}

bool PhysicsWorld::RemoveBody(BodyHandle h, ContactRemoval how) {
    BodyRec* b = impl_->bodies.Find(h);
    if (!b) return false;
    impl_->LiveChanged();
    impl_->DropVehicle(*b);
    impl_->Detach(*b);
    // Wheels leave the pool directly. RemoveWheel would erase from b->wheels during this loop and
    // rebuild the vehicle each time.
    for (uint32_t w : b->wheels) impl_->wheels.Remove(impl_->wheels.HandleAt(w));
    // Pairs are forgotten by the serial in the shape's record, so this has to run before the
    // shapes are removed. The body goes last because both loops walk its lists.
    for (uint32_t s : b->shapes) impl_->ForgetPairs(impl_->shapes.At(s)->serial, how == ContactRemoval::ReportEnds);
    for (uint32_t s : b->shapes) impl_->shapes.Remove(impl_->shapes.HandleAt(s));
    impl_->bodies.Remove(h);
    ++removals_;
    return true;
}

bool PhysicsWorld::IsValid(BodyHandle h) const { return impl_->bodies.Contains(h); }
size_t PhysicsWorld::BodyCount() const { return impl_->bodies.Count(); }

void PhysicsWorld::ReserveStorage() {
    // Debris stays on its plate until the plate goes, so a level holds
    // several times the bodies it starts with.
    impl_->bodies.Reserve(4 * impl_->bodies.Capacity() + 64);
    impl_->shapes.Reserve(4 * impl_->shapes.Capacity() + 64);
    impl_->live.reserve(4 * impl_->bodies.Capacity() + 64);
    // Resting debris touches at a few points per body.
    const int objects = impl_->world.getNumCollisionObjects();
    // With 100 objects in the world this asks for 464 and 1856.
    impl_->solver.Reserve(4 * objects + 64, 4 * (4 * objects + 64));
    ReserveBulletMemory();
}

BodyType PhysicsWorld::GetBodyType(BodyHandle h) const {
    const BodyRec* b = impl_->bodies.Get(h);
    // An invalid handle reads as Static, so callers who must tell the two apart need IsValid.
    return b ? b->desc.type : BodyType::Static;
}

void PhysicsWorld::SetBodyType(BodyHandle h, BodyType type) {
    BodyRec* b = impl_->bodies.Get(h);
    if (!b || b->desc.type == type) return;
    b->desc.type = type;
    impl_->Rebuild(h.index);
}

void PhysicsWorld::SetBodyPose(BodyHandle h, Vec3 position, Quat rotation) {
    BodyRec* b = impl_->bodies.Get(h);
    if (!b) return;
    btRigidBody& rb = *b->rigid;
    if (b->desc.type == BodyType::Kinematic) {
        // The step derives the kinematic velocity from the previous
        // transform, and refreshes the bounds of every moving body before
        // it looks for contacts; queries before that refresh them too.
        if (!b->basisFrom || !SameRotation(b->given, rotation)) {
            // The normalized rotation, turned offset and matrix are kept until a rotation with
            // other bits arrives. Reusing the same matrix also keeps its bits equal from step to
            // step, which the short path in saveKinematicState depends on.
            b->unitRotation = rotation.Normalized();
            b->turnedOffset = b->unitRotation * b->offset;
            const btTransform t = ToBt(position + b->turnedOffset, b->unitRotation);
            b->basis = t.getBasis();
            rb.setWorldTransform(t);
            // Kept as passed, before normalizing, because the next call compares its raw argument
            // with it.
            b->given = rotation;
            b->basisFrom = true;
        } else {
            rb.setWorldTransform(btTransform(b->basis, ToBt(position + b->turnedOffset)));
        }
        impl_->boundsStale = true;
        if (!b->triggers.empty()) impl_->SyncTriggers(*b, false);
        return;
    }
    // The kept matrix belongs to kinematic poses only; clearing the flag forces a full calculation
    // should the body become kinematic later.
    b->basisFrom = false;
    rotation = rotation.Normalized();
    // The reverse of GetPose: position (0, 4, 0) with offset (0, 1, 0) and no rotation puts the
    // center of mass at (0, 5, 0).
    btTransform t = ToBt(position + rotation * b->offset, rotation);
    if (b->desc.type == BodyType::Dynamic) {
        rb.setWorldTransform(t);
        // The interpolation transform jumps along, so the move does not count as motion between
        // two poses.
        rb.setInterpolationWorldTransform(t);
        rb.activate(true);
    } else {
        // Takes the bounds at the old and the new place together: bodies that slept on it must
        // notice that their support has gone, and those at the new place that something has
        // arrived.
        btVector3 oldMin, oldMax;
        rb.getCollisionShape()->getAabb(rb.getWorldTransform(), oldMin, oldMax);
        rb.setWorldTransform(t);
        rb.setInterpolationWorldTransform(t);
        btVector3 newMin, newMax;
        rb.getCollisionShape()->getAabb(t, newMin, newMax);
        oldMin.setMin(newMin);
        oldMax.setMax(newMax);
        impl_->WakeAround(oldMin, oldMax);
    }
    if (rb.getBroadphaseHandle()) impl_->world.updateSingleAabb(&rb);
    impl_->SyncTriggers(*b, true);
}

void PhysicsWorld::GetBodyPose(BodyHandle h, Vec3* position, Quat* rotation) const {
    if (const BodyRec* b = impl_->bodies.Get(h)) impl_->GetPose(*b, position, rotation);
}

void PhysicsWorld::SetMass(BodyHandle h, float kg) {
    BodyRec* b = impl_->bodies.Get(h);
    // Written as !(kg > 0) so that NaN is turned away along with zero and negative masses.
    if (!b || !(kg > 0) || b->desc.mass == kg) return;
    b->desc.mass = kg;
    if (b->desc.type != BodyType::Dynamic) return;
    btRigidBody& rb = *b->rigid;
    // Stand-by inertia for a body that still has the empty shape: 10 kg gives 1 on each axis. A
    // real shape overwrites it.
    btVector3 inertia(0.1f * kg, 0.1f * kg, 0.1f * kg);
    if (rb.getCollisionShape() != &impl_->emptyShape) rb.getCollisionShape()->calculateLocalInertia(kg, inertia);
    rb.setMassProps(kg, inertia);
    rb.updateInertiaTensor();
    // Bullet keeps gravity as a force, which has to grow with the mass for the fall to stay the
    // same.
    impl_->ApplyGravity(*b);
}

float PhysicsWorld::GetMass(BodyHandle h) const {
    const BodyRec* b = impl_->bodies.Get(h);
    return b ? b->desc.mass : 0;
}

void PhysicsWorld::SetUseGravity(BodyHandle h, bool on) {
    BodyRec* b = impl_->bodies.Get(h);
    if (!b || b->desc.useGravity == on) return;
    b->desc.useGravity = on;
    impl_->ApplyGravity(*b);
    // A sleeping body would otherwise go on hanging, or resting, as if nothing had changed.
    if (b->desc.type == BodyType::Dynamic) b->rigid->activate(true);
}

bool PhysicsWorld::GetUseGravity(BodyHandle h) const {
    const BodyRec* b = impl_->bodies.Get(h);
    return b && b->desc.useGravity;
}

void PhysicsWorld::SetDamping(BodyHandle h, float linear, float angular) {
    BodyRec* b = impl_->bodies.Get(h);
    if (!b) return;
    b->desc.linearDamping = linear;
    b->desc.angularDamping = angular;
    b->rigid->setDamping(linear, angular);
}

void PhysicsWorld::SetVelocity(BodyHandle h, Vec3 v) {
    BodyRec* b = impl_->bodies.Get(h);
    // Velocities set by hand are for dynamic bodies; a kinematic one gets its velocity from how
    // its pose moves.
    if (!b || b->desc.type != BodyType::Dynamic) return;
    b->rigid->setLinearVelocity(ToBt(v));
    b->rigid->activate(true);
}

Vec3 PhysicsWorld::GetVelocity(BodyHandle h) const {
    const BodyRec* b = impl_->bodies.Get(h);
    return b ? FromBt(b->rigid->getLinearVelocity()) : Vec3{};
}

void PhysicsWorld::SetAngularVelocity(BodyHandle h, Vec3 w) {
    BodyRec* b = impl_->bodies.Get(h);
    if (!b || b->desc.type != BodyType::Dynamic) return;
    b->rigid->setAngularVelocity(ToBt(w));
    b->rigid->activate(true);
}

Vec3 PhysicsWorld::GetAngularVelocity(BodyHandle h) const {
    const BodyRec* b = impl_->bodies.Get(h);
    return b ? FromBt(b->rigid->getAngularVelocity()) : Vec3{};
}

void PhysicsWorld::SetCenterOfMass(BodyHandle h, Vec3 local) {
    BodyRec* b = impl_->bodies.Get(h);
    if (!b) return;
    b->comSet = true;
    b->com = local;
    // The offset is part of how the body is laid out in Bullet, so moving the center of mass takes
    // a full rebuild.
    impl_->Rebuild(h.index);
}

void PhysicsWorld::ResetCenterOfMass(BodyHandle h) {
    BodyRec* b = impl_->bodies.Get(h);
    if (!b || !b->comSet) return;
    b->comSet = false;
    impl_->Rebuild(h.index);
}

Vec3 PhysicsWorld::GetCenterOfMass(BodyHandle h) const {
    const BodyRec* b = impl_->bodies.Get(h);
    return b ? b->offset : Vec3{};
}

// Ignored unless the body is dynamic. For 2 kg, v = (10, 0, 0) and a step of 0.02 s, the gain in
// speed before damping is 0.1 for Force, 0.2 for Acceleration, 5 for Impulse and 10 for
// VelocityChange. The first two act during the next step, the others at once.
void PhysicsWorld::AddForce(BodyHandle h, Vec3 v, ForceMode mode) {
    BodyRec* b = impl_->bodies.Get(h);
    if (!b || b->desc.type != BodyType::Dynamic) return;
    btRigidBody& rb = *b->rigid;
    switch (mode) {
        case ForceMode::Force: rb.applyCentralForce(ToBt(v)); break;
        case ForceMode::Acceleration: rb.applyCentralForce(ToBt(v * b->desc.mass)); break;
        case ForceMode::Impulse: rb.applyCentralImpulse(ToBt(v)); break;
        case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + ToBt(v)); break;
    }
    rb.activate(true);
}

bool PhysicsWorld::IsAwake(BodyHandle h) const {
    const BodyRec* b = impl_->bodies.Get(h);
    return b && b->rigid->isActive();
}

void PhysicsWorld::WakeUp(BodyHandle h) {
    BodyRec* b = impl_->bodies.Get(h);
    if (b && b->desc.type == BodyType::Dynamic) b->rigid->activate(true);
}

uint64_t PhysicsWorld::GetBodyUser(BodyHandle h) const {
    const BodyRec* b = impl_->bodies.Get(h);
    return b ? b->desc.user : 0;
}

// Parking takes a body out of the Bullet world but keeps its record, shapes and handle. The pose
// is used only when it comes back; while parking it is ignored.
void PhysicsWorld::SetBodyParked(BodyHandle h, bool parked, Vec3 position, Quat rotation) {
    BodyRec* b = impl_->bodies.Get(h);
    if (!b || b->parked == parked) return;
    if (parked) {
        // Dynamic bodies and those with wheels are refused without a word; IsParked tells whether
        // the call took effect.
        if (b->desc.type == BodyType::Dynamic || !b->wheels.empty()) return;
        for (uint32_t s : b->shapes) impl_->ForgetPairs(impl_->shapes.At(s)->serial, true);
        impl_->DropVehicle(*b);
        impl_->Detach(*b);
        b->parked = true;
        impl_->LiveChanged();
        return;
    }
    b->parked = false;
    impl_->Rebuild(h.index, position, rotation.Normalized());
}

bool PhysicsWorld::IsParked(BodyHandle h) const {
    const BodyRec* b = impl_->bodies.Get(h);
    return b && b->parked;
}

// Joins the box of the solid shape with those of the triggers, which are Bullet objects of their
// own. Returns false and leaves the outputs alone if the body has neither.
bool PhysicsWorld::Impl::Bounds(const BodyRec& b, btVector3* mn, btVector3* mx) const {
    bool any = false;
    auto add = [&](const btCollisionShape* shape, const btTransform& t) {
        btVector3 lo, hi;
        shape->getAabb(t, lo, hi);
        if (!any) {
            *mn = lo, *mx = hi;
            any = true;
        } else {
            mn->setMin(lo);
            mx->setMax(hi);
        }
    };
    if (b.rigid->getCollisionShape() != &emptyShape) add(b.rigid->getCollisionShape(), b.rigid->getWorldTransform());
    for (uint32_t s : b.triggers)
        if (const ShapeRec* r = shapes.At(s); r && r->triggerObject)
            add(r->triggerObject->getCollisionShape(), r->triggerObject->getWorldTransform());
    return any;
}

bool PhysicsWorld::GetBodyBounds(BodyHandle h, Vec3* mn, Vec3* mx) const {
    const BodyRec* b = impl_->bodies.Get(h);
    btVector3 lo, hi;
    if (!b || !impl_->Bounds(*b, &lo, &hi)) return false;
    *mn = FromBt(lo);
    *mx = FromBt(hi);
    return true;
}

// Slots of bodies that are dynamic or carry triggers, without parked ones. The list is rebuilt on
// the first call after it went stale, so changes in between cost no scan.
const std::vector<uint32_t>& PhysicsWorld::Impl::Live() const {
    if (liveStale) {
        liveStale = false;
        live.clear();
        for (uint32_t i = 0; i < bodies.Capacity(); ++i)
            if (const BodyRec* b = bodies.At(i);
                b && !b->parked && (b->desc.type == BodyType::Dynamic || !b->triggers.empty()))
                live.push_back(i);
    }
    return live;
}

uint64_t PhysicsWorld::LiveVersion() const { return impl_->liveVersion; }

bool PhysicsWorld::LiveBounds(Vec3* mn, Vec3* mx, float* maxSpeed) const {
    const Impl& w = *impl_;
    bool any = false;
    btVector3 lo, hi, blo, bhi;
    float fastest = 0;
    for (uint32_t i : w.Live()) {
        const BodyRec& b = *w.bodies.At(i);
        if (b.desc.type == BodyType::Dynamic) fastest = std::max(fastest, b.rigid->getLinearVelocity().length());
        if (!w.Bounds(b, &blo, &bhi)) {
            // A body without shapes still counts, as a single point.
            blo = bhi = b.rigid->getWorldTransform().getOrigin();
        }
        // A body's wheels feel the ground by rays below its shapes: as far as
        // a wheel hangs, the body reaches too.
        float hang = 0;
        for (uint32_t wi : b.wheels)
            if (const WheelRec* wheel = w.wheels.At(wi))
                hang = std::max(hang, wheel->desc.center.Length() + wheel->desc.suspensionDistance + wheel->desc.radius);
        // The reach is added on all sides, so it holds however the chassis is turned. A wheel
        // center 1.5 from the origin, with 0.3 of suspension and a radius of 0.4, widens the box
        // by 2.2 each way.
        blo -= btVector3(hang, hang, hang);
        bhi += btVector3(hang, hang, hang);
        if (!any) {
            lo = blo, hi = bhi;
            any = true;
        } else {
            lo.setMin(blo);
            hi.setMax(bhi);
        }
    }
    // With no live body the outputs stay unwritten, maxSpeed included.
    if (!any) return false;
    *mn = FromBt(lo);
    *mx = FromBt(hi);
    *maxSpeed = fastest;
    return true;
}

// --- stepping -----------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
    Impl& w = *impl_;
    // Turns away zero, negative and NaN steps. GetWheelRpm divides by lastDt, which is thus set
    // only to positive values here.
    if (!(dt > 0)) return;
    w.lastDt = dt;
    w.PrepareWheels(dt);
    w.ForgetTriggerPoints();
    {
        ScopedClock clock(w.libraryClock);
        // Zero substeps makes Bullet advance once by exactly dt instead of saving up time for
        // fixed steps.
        w.world.stepSimulation(dt, 0, dt);
    }
    ++w.steps;
    w.boundsStale = true;
    for (uint32_t i : w.Live()) {
        BodyRec* b = w.bodies.At(i);
        // The solver has moved these bodies, and their triggers are separate objects that must
        // follow before TrackContacts looks at them. Sleeping bodies have not moved, and
        // SetBodyPose already takes the triggers of the other types along.
        if (!b->triggers.empty() && b->desc.type == BodyType::Dynamic && b->rigid->isActive()) w.SyncTriggers(*b, true);
    }
    w.TrackContacts();
}

// A reference to the tracker's own list, not a copy, so a caller who wants to keep events past
// later changes has to copy them.
const std::vector<ContactEvent>& PhysicsWorld::Events() const { return impl_->contacts.Events(); }
uint64_t PhysicsWorld::StepCount() const { return impl_->steps; }
// The pointer is kept and used by later steps, so the counter must outlive them or be replaced
// first.
void PhysicsWorld::MeasureLibraryStep(uint64_t* totalTicks) { impl_->libraryClock = totalTicks; }

}  // namespace engine
