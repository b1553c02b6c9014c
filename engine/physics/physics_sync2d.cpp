// Scene <-> 2D physics world: the same flow as in 3D (physics_sync.cpp and
// physics_module.cpp) for Rigidbody2D and the 2D colliders.
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics_module.h"

namespace engine {
namespace {

BodyType TypeOf2D(const Rigidbody2D& rb) {
    switch (rb.bodyType) {
        case RigidbodyType2D::Dynamic: return BodyType::Dynamic;
        case RigidbodyType2D::Kinematic: return BodyType::Kinematic;
        case RigidbodyType2D::Static: return BodyType::Static;
    }
    return BodyType::Dynamic;
}

Vec2 Flat(Vec3 v) { return {v.x, v.y}; }

// Degrees about z of a transform, from where it turns its x axis.
float AngleOf(const Transform* t) {
    // The result lies between -180 and 180: an x axis pointing to (0, 1, 0) gives Atan2(1, 0), so
    // 90. Only x and y of the axis count, which flattens any tilt out of the plane.
    Vec3 r = t->right();
    return det::Atan2(r.y, r.x) * kRad2Deg;
}

// Counterclockwise for positive degrees: (1, 0) by 90 gives (0, 1).
Vec2 Rotate(Vec2 v, float degrees) {
    float c = det::Cos(degrees * kDeg2Rad), s = det::Sin(degrees * kDeg2Rad);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Exact comparison, field by field. SyncColliders2D updates a fixture in place only when this
// returns false, so a field added to the description has to be compared here too, or its changes
// would not reach the world.
bool SameFixture(const Fixture2DDesc& a, const Fixture2DDesc& b) {
    return a.type == b.type && a.center == b.center && a.angleDegrees == b.angleDegrees && a.size == b.size &&
           a.radius == b.radius && a.trigger == b.trigger && a.layer == b.layer && a.friction == b.friction &&
           a.restitution == b.restitution && a.user == b.user;
}

}  // namespace

// The search starts at the collider's own object and stops at the first Rigidbody2D on the way up.
// If that one has no valid body the answer is null, not a body further up, and the collider then
// goes on a static body.
Rigidbody2D* PhysicsModule::OwnerOf2D(const Component& c) {
    for (Transform* t = c.transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody2D>())
            return world2d_.IsValid(rb->body_) ? rb : nullptr;
    return nullptr;
}

// Colliders of one game object without a rigidbody share a static body, keyed by the object's
// instance id and created on first demand.
Body2DHandle PhysicsModule::StaticFor(Collider2D* c) {
    GameObject* g = c->gameObject();
    StaticBody2D& s = statics2d_[g->GetInstanceID()];
    if (!world2d_.IsValid(s.body)) {
        Body2DDesc d;
        d.type = BodyType::Static;
        d.position = s.position = Flat(g->transform()->position());
        d.angleDegrees = s.angle = AngleOf(g->transform());
        s.body = world2d_.AddBody(d);
        s.object.Reset(g);
        s.users = 0;
    }
    // A collider is counted once: later syncs find the same id in staticOwner_ and leave the count
    // alone.
    if (c->staticOwner_ != g->GetInstanceID()) {
        ReleaseStatic2D(c->staticOwner_);
        c->staticOwner_ = g->GetInstanceID();
        ++s.users;
    }
    return s.body;
}

// Owner 0 means no static body. With two users, the first release goes from 2 to 1 and returns;
// the second reaches 0 and removes the body.
void PhysicsModule::ReleaseStatic2D(int64_t owner) {
    if (owner == 0) return;
    auto it = statics2d_.find(owner);
    if (it == statics2d_.end() || --it->second.users > 0) return;
    world2d_.RemoveBody(it->second.body);
    statics2d_.erase(it);
}

// The fixture goes first, so that `how` decides about its contacts. Releasing the static body
// earlier could take the fixture along without it.
void PhysicsModule::Unhook(Collider2D* c, ContactRemoval how) {
    world2d_.RemoveFixture(c->fixture_, how);
    c->fixture_ = {};
    c->attached_.Reset();
    int64_t owner = c->staticOwner_;
    c->staticOwner_ = 0;
    ReleaseStatic2D(owner);
}

// Bodies come first because OwnerOf2D accepts a rigidbody only once its body is valid. Statics
// come last, after the colliders have taken or released theirs.
void PhysicsModule::Sync2D(bool poses) {
    SyncBodies2D(poses);
    SyncColliders2D();
    SyncStatics2D(poses);
}

void PhysicsModule::SyncBodies2D(bool poses) {
    for (Rigidbody2D* rb : engine().world().Components<Rigidbody2D>()) {
        if (!(rb->IsAlive() && rb->gameObject()->activeInHierarchy())) {
            // Deactivated: its colliders are inactive too, and end their contacts.
            if (rb->body_) world2d_.RemoveBody(rb->body_, ContactRemoval::ReportEnds);
            rb->body_ = {};
            continue;
        }
        if (!world2d_.IsValid(rb->body_))
            AddBody2D(*rb);
        else
            UpdateBody2D(*rb, poses);
        // Remembered so that the next sync can tell a velocity written by code from one that is
        // merely old. Queued forces wait until here because they need a body; the loop leaves
        // those of an inactive object queued.
        rb->knownVelocity_ = rb->velocity;
        rb->knownAngularVelocity_ = rb->angularVelocity;
        for (auto& [f, mode] : rb->pendingForces_) world2d_.AddForce(rb->body_, f, mode);
        rb->pendingForces_.clear();
    }
}

void PhysicsModule::AddBody2D(Rigidbody2D& rb) {
    Transform* t = rb.transform();
    Body2DDesc d;
    d.type = TypeOf2D(rb);
    // pose_ and angle_ record what the world was given, so the next UpdateBody2D does not take the
    // starting pose for a move.
    d.position = rb.pose_ = Flat(t->position());
    d.angleDegrees = rb.angle_ = AngleOf(t);
    d.mass = rb.mass;
    d.gravityScale = rb.gravityScale;
    d.linearDamping = rb.drag;
    d.angularDamping = rb.angularDrag;
    d.fixedRotation = rb.freezeRotation;
    d.user = reinterpret_cast<uintptr_t>(&rb);
    rb.body_ = world2d_.AddBody(d);
    rb.module_ = this;
    world2d_.SetVelocity(rb.body_, rb.velocity);
    world2d_.SetAngularVelocity(rb.body_, rb.angularVelocity);
}

// Fields changed by code since the last sync; with `poses`, a transform moved by code.
void PhysicsModule::UpdateBody2D(Rigidbody2D& rb, bool poses) {
    Body2DHandle b = rb.body_;
    if (world2d_.GetBodyType(b) != TypeOf2D(rb)) world2d_.SetBodyType(b, TypeOf2D(rb));
    if (rb.mass != world2d_.GetMass(b)) world2d_.SetMass(b, rb.mass);
    world2d_.SetGravityScale(b, rb.gravityScale);
    // Only a changed field is pushed. Writing it every time would replace the world's own velocity
    // with the last one read.
    if (rb.velocity != rb.knownVelocity_) world2d_.SetVelocity(b, rb.velocity);
    if (rb.angularVelocity != rb.knownAngularVelocity_) world2d_.SetAngularVelocity(b, rb.angularVelocity);
    // A move skipped here is not lost: pose_ and angle_ keep their old values, so a later sync
    // with `poses` still sees the difference.
    if (!poses) return;
    Transform* t = rb.transform();
    Vec2 p = Flat(t->position());
    float a = AngleOf(t);
    if (p != rb.pose_ || a != rb.angle_) {
        world2d_.SetBodyPose(b, p, a);
        rb.pose_ = p;
        rb.angle_ = a;
    }
}

void PhysicsModule::SyncColliders2D() {
    for (Collider2D* c : engine().world().Components<Collider2D>()) {
        if (!c->IsActiveAndEnabled()) {
            if (c->fixture_ || c->staticOwner_) Unhook(c, ContactRemoval::ReportEnds);
            continue;
        }
        Rigidbody2D* rb = OwnerOf2D(*c);
        Fixture2DDesc d = DescribeFixture(*c, rb);
        // Read before StaticFor, which may change staticOwner_.
        int64_t oldOwner = c->staticOwner_;
        Body2DHandle target = rb ? rb->body_ : StaticFor(c);
        if (!world2d_.IsValid(c->fixture_))
            c->fixture_ = world2d_.AddFixture(target, d);
        else if (world2d_.GetFixtureBody(c->fixture_) != target)
            world2d_.MoveFixture(c->fixture_, target, d);
        else if (!SameFixture(d, *world2d_.GetFixtureDesc(c->fixture_)))
            world2d_.UpdateFixture(c->fixture_, d);
        // Off the static body only now: removing it earlier would take the fixture along.
        if (rb && oldOwner) {
            c->staticOwner_ = 0;
            ReleaseStatic2D(oldOwner);
        }
        c->attached_.Reset(rb);
        c->module_ = this;
    }
}

// The fixture of a collider as it stands now, relative to its body (`rb`, or
// its own object's static body).
Fixture2DDesc PhysicsModule::DescribeFixture(const Collider2D& c, const Rigidbody2D* rb) const {
    Transform* t = c.transform();
    Vec2 relPos;
    float relAngle = 0;
    // A collider on the body's own object keeps a zero relative pose. For a child at (2, 3),
    // unturned, under a body at (2, 0) turned by 90, the difference (0, 3) turned by -90 gives (3,
    // 0), and the relative angle is -90.
    if (rb && rb->gameObject() != c.gameObject()) {
        float ba = AngleOf(rb->transform());
        relPos = Rotate(Flat(t->position()) - Flat(rb->transform()->position()), -ba);
        relAngle = AngleOf(t) - ba;
    }
    Vec3 s = t->lossyScale();
    Fixture2DDesc d;
    c.Describe(d, {std::fabs(s.x), std::fabs(s.y)});
    d.center = relPos + Rotate(d.center, relAngle);
    d.angleDegrees = relAngle;
    d.trigger = c.isTrigger;
    d.layer = c.gameObject()->layer();
    d.friction = c.friction;
    d.restitution = c.bounciness;
    d.user = reinterpret_cast<uintptr_t>(&c);
    return d;
}

// Drops static bodies no collider uses any more; with `poses`, moves those
// whose object code moved.
void PhysicsModule::SyncStatics2D(bool poses) {
    for (auto it = statics2d_.begin(); it != statics2d_.end();) {
        StaticBody2D& sb = it->second;
        if (sb.users <= 0 || !sb.object) {
            world2d_.RemoveBody(sb.body);
            it = statics2d_.erase(it);
            continue;
        }
        if (poses) {
            Vec2 p = Flat(sb.object->transform()->position());
            float a = AngleOf(sb.object->transform());
            if (p != sb.position || a != sb.angle) {
                world2d_.SetBodyPose(sb.body, p, a);
                sb.position = p;
                sb.angle = a;
            }
        }
        ++it;
    }
}

void PhysicsModule::Pull2D() {
    for (Rigidbody2D* rb : engine().world().Components<Rigidbody2D>()) {
        if (!world2d_.IsValid(rb->body_)) continue;
        // Kinematic and static bodies follow their transforms, so nothing is read back for them. A
        // sleeping body has not moved.
        if (world2d_.GetBodyType(rb->body_) != BodyType::Dynamic || !world2d_.IsAwake(rb->body_)) continue;
        Vec2 p;
        float a;
        world2d_.GetBodyPose(rb->body_, &p, &a);
        Transform* t = rb->transform();
        t->SetPosition({p.x, p.y, t->position().z});
        t->SetRotation(Quat::AngleAxis(a, Vec3::Forward()));
        // Read back from the transform instead of taken from p and a: the trip through parents and
        // a quaternion can change the last bits, and UpdateBody2D would see that as a move by
        // code.
        rb->pose_ = Flat(t->position());
        rb->angle_ = AngleOf(t);
        rb->velocity = rb->knownVelocity_ = world2d_.GetVelocity(rb->body_);
        rb->angularVelocity = rb->knownAngularVelocity_ = world2d_.GetAngularVelocity(rb->body_);
    }
}

// Colliders that hung on this body find their fixture invalid at the next sync and are added
// again, to another owner or a static body.
void PhysicsModule::Forget(Rigidbody2D* rb) {
    world2d_.RemoveBody(rb->body_);
    rb->body_ = {};
    rb->module_ = nullptr;
}

void PhysicsModule::Forget(Collider2D* c) {
    Unhook(c, ContactRemoval::Silent);
    c->module_ = nullptr;
}

}  // namespace engine
