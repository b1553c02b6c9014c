// Scene <-> 2D physics world: bodies for active Rigidbody2Ds, shapes for
// active 2D colliders on their owner's body (or their object's implicit
// body), the poses and fields code changed since the last look, and the
// simulated poses written back.
//
// The same rule as in 3D (engine/physics/physics_sync.cpp): transforms carry
// change stamps (Transform::ChangeClock), and world poses, angles, scales and
// a collider's owner are worked out again only when the transform or one
// above it changed since the last sync, or (owners) when a Rigidbody2D got or
// lost its body; fields are pushed only when they differ from what the world
// was last given.
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/physics2d/physics2d.h"
#include "engine/physics2d/physics2d_module.h"
#include "engine/physics/sync_rules.h"

namespace engine {
namespace {

BodyType TypeOf2D(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Dynamic: return BodyType::Dynamic;
        case RigidbodyType2D::Kinematic: return BodyType::Kinematic;
        case RigidbodyType2D::Static: return BodyType::Static;
    }
    return BodyType::Dynamic;
}

Vec2 Flat(Vec3 v) { return {v.x, v.y}; }

// Degrees about z of a transform, from where it turns its x axis.
float AngleOf(const Transform* t) {
    Vec3 r = t->right();
    return det::Atan2(r.y, r.x) * kRad2Deg;
}

bool SameShape(const Shape2DDesc& a, const Shape2DDesc& b) {
    return a.type == b.type && a.center == b.center && a.angleDegrees == b.angleDegrees && a.size == b.size &&
           a.radius == b.radius && a.trigger == b.trigger && a.layer == b.layer && a.friction == b.friction &&
           a.restitution == b.restitution && a.user == b.user;
}

}  // namespace

Rigidbody2D* Physics2DModule::OwnerOf(const Component& c) {
    for (Transform* t = c.transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody2D>())
            return world_.IsValid(rb->body_) ? rb : nullptr;
    return nullptr;
}

Body2DHandle Physics2DModule::ImplicitBodyOf(Collider2D& c) {
    GameObject* g = c.gameObject();
    const int64_t id = g->GetInstanceID();
    ImplicitBody2D& s = implicit_[id];
    if (!world_.IsValid(s.body)) {
        Body2DDesc d;
        d.type = BodyType::Static;
        d.position = s.position = Flat(g->transform()->position());
        d.angleDegrees = s.angle = AngleOf(g->transform());
        s.body = world_.AddBody(d);
        s.object.Reset(g);
        s.users = 0;
        s.kinematic = false;
        s.syncedAt = Transform::ChangeClock();
    }
    if (c.implicitOwner_ != id) {
        ReleaseImplicit(c.implicitOwner_);
        c.implicitOwner_ = id;
        ++s.users;
    }
    return s.body;
}

void Physics2DModule::ReleaseImplicit(int64_t owner) {
    if (owner == 0) return;
    auto it = implicit_.find(owner);
    if (it == implicit_.end() || --it->second.users > 0) return;
    world_.RemoveBody(it->second.body);
    implicit_.erase(it);
}

void Physics2DModule::Unhook(Collider2D* c, ContactRemoval how) {
    world_.RemoveShape(c->shape_, how);
    c->shape_ = {};
    c->attached_.Reset();
    int64_t owner = c->implicitOwner_;
    c->implicitOwner_ = 0;
    ReleaseImplicit(owner);
}

void Physics2DModule::Sync(bool poses) {
    SyncBodies(poses);
    SyncColliders();
    SyncImplicitBodies(poses);
}

void Physics2DModule::SyncBodies(bool poses) {
    const uint64_t now = Transform::ChangeClock();
    for (Rigidbody2D* rb : engine().world().Components<Rigidbody2D>()) {
        if (!(rb->IsAlive() && rb->gameObject()->activeInHierarchy())) {
            // Deactivated: its colliders are inactive too, and end their contacts.
            if (rb->body_ && world_.RemoveBody(rb->body_, ContactRemoval::ReportEnds)) ++ownersEpoch_;
            rb->body_ = {};
            continue;
        }
        if (!world_.IsValid(rb->body_))
            AddBody(*rb);
        else
            UpdateBody(*rb, poses, now);
        for (auto& [f, mode] : rb->pendingForces_) world_.AddForce(rb->body_, f, mode);
        rb->pendingForces_.clear();
    }
}

void Physics2DModule::AddBody(Rigidbody2D& rb) {
    Transform* t = rb.transform();
    Body2DDesc d;
    d.type = TypeOf2D(rb.bodyType);
    d.position = rb.pose_ = Flat(t->position());
    d.angleDegrees = rb.angle_ = AngleOf(t);
    d.mass = rb.mass;
    d.gravityScale = rb.gravityScale;
    d.linearDamping = rb.drag;
    d.angularDamping = rb.angularDrag;
    d.fixedRotation = rb.freezeRotation;
    d.user = reinterpret_cast<uintptr_t>(&rb);
    rb.body_ = world_.AddBody(d);
    rb.module_ = this;
    rb.synced_ = {rb.bodyType, rb.mass, rb.gravityScale, rb.drag, rb.angularDrag, rb.freezeRotation};
    rb.syncedAt_ = Transform::ChangeClock();
    world_.SetVelocity(rb.body_, rb.velocity);
    world_.SetAngularVelocity(rb.body_, rb.angularVelocity);
    rb.knownVelocity_ = rb.velocity;
    rb.knownAngularVelocity_ = rb.angularVelocity;
    ++ownersEpoch_;
}

// Fields changed by code since the last sync; with `poses`, a transform moved by code.
void Physics2DModule::UpdateBody(Rigidbody2D& rb, bool poses, uint64_t now) {
    Body2DHandle b = rb.body_;
    Rigidbody2D::Synced& s = rb.synced_;
    physics_sync::PushChanged(s.type, rb.bodyType, [&] { world_.SetBodyType(b, TypeOf2D(rb.bodyType)); });
    // The world keeps the last usable mass.
    if (rb.mass > 0) physics_sync::PushChanged(s.mass, rb.mass, [&] { world_.SetMass(b, rb.mass); });
    physics_sync::PushChanged(s.gravityScale, rb.gravityScale, [&] { world_.SetGravityScale(b, rb.gravityScale); });
    if (rb.drag != s.drag || rb.angularDrag != s.angularDrag) {
        s.drag = rb.drag;
        s.angularDrag = rb.angularDrag;
        world_.SetDamping(b, rb.drag, rb.angularDrag);
    }
    physics_sync::PushChanged(s.freezeRotation, rb.freezeRotation, [&] { world_.SetFixedRotation(b, rb.freezeRotation); });
    if (rb.velocity != rb.knownVelocity_) world_.SetVelocity(b, rb.velocity);
    if (rb.angularVelocity != rb.knownAngularVelocity_) world_.SetAngularVelocity(b, rb.angularVelocity);
    rb.knownVelocity_ = rb.velocity;
    rb.knownAngularVelocity_ = rb.angularVelocity;
    if (!poses) return;
    Transform* t = rb.transform();
    if (physics_sync::ChangedSince(t, rb.syncedAt_)) {
        Vec2 p = Flat(t->position());
        float a = AngleOf(t);
        if (p != rb.pose_ || a != rb.angle_) {
            world_.SetBodyPose(b, p, a);
            rb.pose_ = p;
            rb.angle_ = a;
        }
    }
    rb.syncedAt_ = now;
}

void Physics2DModule::SyncColliders() {
    const uint64_t now = Transform::ChangeClock();
    for (Collider2D* c : engine().world().Components<Collider2D>()) {
        if (!c->IsActiveAndEnabled()) {
            if (c->shape_ || c->implicitOwner_) Unhook(c, ContactRemoval::ReportEnds);
            continue;
        }
        SyncCollider(*c, now);
    }
}

void Physics2DModule::SyncCollider(Collider2D& c, uint64_t now) {
    Transform* t = c.transform();
    const bool fresh = !world_.IsValid(c.shape_);
    const bool changed = fresh || physics_sync::ChangedSince(t, c.syncedAt_);
    const bool refind = fresh || c.ownersEpoch_ != ownersEpoch_ || (changed && physics_sync::ReparentedSince(t, c.syncedAt_));
    Rigidbody2D* attached = c.attached_.get();
    Rigidbody2D* rb = refind ? OwnerOf(c) : attached;
    if (changed || rb != attached) {
        // The shape's pose relative to its body (`rb`, or its own object's
        // implicit body).
        Collider2D::Placement& at = c.placement_;
        at.position = {};
        at.angle = 0;
        if (rb && rb->gameObject() != c.gameObject()) {
            Transform* bt = rb->transform();
            const float ba = AngleOf(bt);
            const Vec2 d = Flat(t->position()) - Flat(bt->position());
            const float bc = det::Cos(-ba * kDeg2Rad), bs = det::Sin(-ba * kDeg2Rad);
            at.position = {d.x * bc - d.y * bs, d.x * bs + d.y * bc};
            at.angle = AngleOf(t) - ba;
        }
        at.cos = det::Cos(at.angle * kDeg2Rad);
        at.sin = det::Sin(at.angle * kDeg2Rad);
        const Vec3 s = t->lossyScale();
        at.scale = {std::fabs(s.x), std::fabs(s.y)};
    }
    c.syncedAt_ = now;
    c.ownersEpoch_ = ownersEpoch_;

    const Collider2D::Placement& at = c.placement_;
    Shape2DDesc d;
    c.Describe(d, at.scale);
    d.center = at.position + Vec2{d.center.x * at.cos - d.center.y * at.sin, d.center.x * at.sin + d.center.y * at.cos};
    d.angleDegrees = at.angle;
    d.trigger = c.isTrigger;
    d.layer = c.gameObject()->layer();
    d.friction = c.friction;
    d.restitution = c.bounciness;
    d.user = reinterpret_cast<uintptr_t>(&c);

    const int64_t oldOwner = c.implicitOwner_;
    Body2DHandle target = rb ? rb->body_ : ImplicitBodyOf(c);
    if (fresh)
        c.shape_ = world_.AddShape(target, d);
    else if (world_.GetShapeBody(c.shape_) != target)
        world_.MoveShape(c.shape_, target, d);
    else if (!SameShape(d, *world_.GetShapeDesc(c.shape_)))
        world_.UpdateShape(c.shape_, d);
    // Off the implicit body only now: removing it earlier would take the shape along.
    if (rb && oldOwner) {
        c.implicitOwner_ = 0;
        ReleaseImplicit(oldOwner);
    }
    if (rb != attached) c.attached_.Reset(rb);
    c.module_ = this;
}

// Drops implicit bodies no collider uses any more; with `poses`, moves those
// whose object code moved.
void Physics2DModule::SyncImplicitBodies(bool poses) {
    const uint64_t now = Transform::ChangeClock();
    for (auto it = implicit_.begin(); it != implicit_.end();) {
        ImplicitBody2D& s = it->second;
        if (s.users <= 0 || !s.object) {
            world_.RemoveBody(s.body);
            it = implicit_.erase(it);
            continue;
        }
        Transform* t = s.object->transform();
        if (poses && physics_sync::ChangedSince(t, s.syncedAt)) {
            s.syncedAt = now;
            Vec2 p = Flat(t->position());
            float a = AngleOf(t);
            if (p != s.position || a != s.angle) {
                // Moved by code: a kinematic body from now on, so its moves
                // push what they meet.
                if (!s.kinematic) {
                    s.kinematic = true;
                    world_.SetBodyType(s.body, BodyType::Kinematic);
                }
                world_.SetBodyPose(s.body, p, a);
                s.position = p;
                s.angle = a;
            }
        }
        ++it;
    }
}

void Physics2DModule::Pull() {
    for (Rigidbody2D* rb : engine().world().Components<Rigidbody2D>()) {
        if (!world_.IsValid(rb->body_)) continue;
        if (world_.GetBodyType(rb->body_) != BodyType::Dynamic || !world_.IsAwake(rb->body_)) continue;
        Vec2 p;
        float a;
        world_.GetBodyPose(rb->body_, &p, &a);
        Transform* t = rb->transform();
        t->SetPosition({p.x, p.y, t->position().z});
        t->SetRotation(Quat::AngleAxis(a, Vec3::Forward()));
        // Read back: what the transform makes of it is what later looks compare with.
        rb->pose_ = Flat(t->position());
        rb->angle_ = AngleOf(t);
        rb->velocity = rb->knownVelocity_ = world_.GetVelocity(rb->body_);
        rb->angularVelocity = rb->knownAngularVelocity_ = world_.GetAngularVelocity(rb->body_);
        // Its own writes are no move by code.
        rb->syncedAt_ = Transform::ChangeClock();
    }
}

}  // namespace engine
