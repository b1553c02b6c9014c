// Scene -> 3D physics world: bodies for active Rigidbodies, shapes for active
// colliders on their owner's body (or their object's implicit body), wheels,
// and the poses and fields code changed since the last look.
//
// A step looks at every physics component, so the look is cheap for those
// that did not change: transforms carry change stamps (Transform::ChangeClock),
// and world poses, scales and the collider's owner are computed again only
// when the transform or one above it changed since the last sync, or (owners)
// when a Rigidbody got or lost its body.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sync_rules.h"
#include "engine/physics/wheel_collider.h"
#include "engine/core/reflection.h"

namespace engine {
namespace {

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The bits of 4 bytes of memory (a float, an int).
uint32_t Bits(const void* p) {
    uint32_t u;
    std::memcpy(&u, p, sizeof u);
    return u;
}

bool SameBits(Vec3 a, Vec3 b) {
    return ((Bits(&a.x) ^ Bits(&b.x)) | (Bits(&a.y) ^ Bits(&b.y)) | (Bits(&a.z) ^ Bits(&b.z))) == 0;
}

BodyType TypeOf(const Rigidbody& rb) { return rb.isKinematic ? BodyType::Kinematic : BodyType::Dynamic; }

bool SameShape(const ShapeDesc& a, const ShapeDesc& b) {
    return a.type == b.type && a.center == b.center && a.rotation == b.rotation && a.size == b.size &&
           a.radius == b.radius && a.height == b.height && a.axis == b.axis && a.trigger == b.trigger &&
           a.layer == b.layer && a.friction == b.friction && a.restitution == b.restitution && a.user == b.user &&
           a.terrain.resolution == b.terrain.resolution && a.terrain.size == b.terrain.size;
}

// A description as a fresh ShapeDesc has it. Filling in one kept for all
// colliders spares a step the zeroing and freeing of one description per
// collider (zeroing one was a tenth of the layer's time in play), and
// its terrain samples keep their memory.
void Blank(ShapeDesc& d) {
    static const ShapeDesc fresh;
    d.type = fresh.type;
    d.center = fresh.center;
    d.rotation = fresh.rotation;
    d.size = fresh.size;
    d.radius = fresh.radius;
    d.height = fresh.height;
    d.axis = fresh.axis;
    d.terrain.resolution = fresh.terrain.resolution;
    d.terrain.heights.clear();
    d.terrain.size = fresh.terrain.size;
    d.enabled = fresh.enabled;
    d.trigger = fresh.trigger;
    d.layer = fresh.layer;
    d.friction = fresh.friction;
    d.restitution = fresh.restitution;
    d.user = fresh.user;
}

}  // namespace

Rigidbody* PhysicsModule::OwnerOf(const Component& c) {
    for (Transform* t = c.transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return world_.IsValid(rb->body_) ? rb : nullptr;
    return nullptr;
}

void PhysicsModule::SyncBodies(bool poses) {
    const uint64_t now = Transform::ChangeClock();
    for (const Slot<Rigidbody>& slot : activeBodies_) {
        Rigidbody* rb = slot.component;
        // Registered Rigidbodies are alive; a disabled one still simulates.
        if (!slot.object->activeInHierarchy()) {
            // Deactivated: its colliders are inactive too, and end their contacts.
            if (rb->body_) {
                world_.RemoveBody(rb->body_, ContactRemoval::ReportEnds);
                ++ownersEpoch_;
            }
            rb->body_ = {};
            continue;
        }
        const uint64_t removals = world_.Removals();
        if ((world_.Made(rb->body_) && rb->validAt_ == removals) || world_.IsValid(rb->body_)) {
            rb->validAt_ = removals;
            UpdateBody(*rb, slot.transform, poses, now);
        } else {
            AddBody(*rb);
        }
        if (!rb->pendingForces_.empty()) {
            for (auto& [f, mode] : rb->pendingForces_) world_.AddForce(rb->body_, f, mode);
            rb->pendingForces_.clear();
        }
    }
}

void PhysicsModule::AddBody(Rigidbody& rb) {
    Transform* t = rb.transform();
    BodyDesc d;
    d.type = TypeOf(rb);
    d.position = t->position();
    d.rotation = t->rotation();
    d.mass = rb.mass;
    d.useGravity = rb.useGravity;
    d.linearDamping = rb.drag;
    d.angularDamping = rb.angularDrag;
    d.user = reinterpret_cast<uintptr_t>(&rb);
    rb.body_ = world_.AddBody(d);
    rb.module_ = this;
    rb.pose_ = d.position;
    rb.rotation_ = d.rotation;
    rb.synced_ = {rb.isKinematic, d.mass, d.useGravity, d.linearDamping, d.angularDamping};
    rb.syncedAt_ = Transform::ChangeClock();
    if (rb.velocity != Vec3{}) world_.SetVelocity(rb.body_, rb.velocity);
    if (rb.angularVelocity != Vec3{}) world_.SetAngularVelocity(rb.body_, rb.angularVelocity);
    rb.knownVelocity_ = rb.velocity;
    rb.knownAngularVelocity_ = rb.angularVelocity;
    // A centre of mass given before the body existed counts as set.
    if (rb.centerOfMass != Vec3{}) rb.comSet_ = true;
    if (rb.comSet_) world_.SetCenterOfMass(rb.body_, rb.centerOfMass);
    rb.knownCom_ = rb.centerOfMass;
    ++ownersEpoch_;
    comStale_ = true;
}

// Fields changed by code since the last sync; with `poses`, a transform moved by code.
void PhysicsModule::UpdateBody(Rigidbody& rb, Transform* t, bool poses, uint64_t now) {
    BodyHandle b = rb.body_;
    Rigidbody::Synced& s = rb.synced_;
    physics_sync::PushChanged(s.kinematic, rb.isKinematic, [&] { world_.SetBodyType(b, TypeOf(rb)); });
    // The world keeps the last usable mass.
    if (rb.mass > 0) physics_sync::PushChanged(s.mass, rb.mass, [&] { world_.SetMass(b, rb.mass); });
    physics_sync::PushChanged(s.useGravity, rb.useGravity, [&] { world_.SetUseGravity(b, rb.useGravity); });
    if (rb.drag != s.drag || rb.angularDrag != s.angularDrag) {
        s.drag = rb.drag;
        s.angularDrag = rb.angularDrag;
        world_.SetDamping(b, rb.drag, rb.angularDrag);
    }
    if (rb.velocity != rb.knownVelocity_) world_.SetVelocity(b, rb.velocity);
    if (rb.angularVelocity != rb.knownAngularVelocity_) world_.SetAngularVelocity(b, rb.angularVelocity);
    rb.knownVelocity_ = rb.velocity;
    rb.knownAngularVelocity_ = rb.angularVelocity;
    if (rb.centerOfMass != rb.knownCom_) {
        rb.comSet_ = true;
        world_.SetCenterOfMass(b, rb.centerOfMass);
        rb.knownCom_ = rb.centerOfMass;
    }
    if (!poses) return;
    if (physics_sync::ChangedSince(t, rb.syncedAt_)) {
        Vec3 p = t->position();
        Quat q = t->rotation();
        if (p != rb.pose_ || !(q == rb.rotation_)) {
            world_.SetBodyPose(b, p, q);
            rb.pose_ = p;
            rb.rotation_ = q;
        }
    }
    rb.syncedAt_ = now;
}

ImplicitBody* PhysicsModule::ImplicitBodyOf(Collider& c) {
    if (c.implicit_) return c.implicit_;
    GameObject* g = c.gameObject();
    int64_t id = g->GetInstanceID();
    auto it = std::lower_bound(implicit_.begin(), implicit_.end(), id,
                               [](const std::unique_ptr<ImplicitBody>& b, int64_t key) { return b->id < key; });
    if (it == implicit_.end() || (*it)->id != id) {
        auto s = std::make_unique<ImplicitBody>();
        s->id = id;
        s->object.Reset(g);
        BodyDesc d;
        d.type = BodyType::Static;
        d.position = s->position = g->transform()->position();
        d.rotation = s->rotation = g->transform()->rotation();
        s->body = world_.AddBody(d);
        it = implicit_.insert(it, std::move(s));
    }
    ImplicitBody& s = **it;
    ++s.users;
    c.implicit_ = &s;
    return &s;
}

void PhysicsModule::ReleaseImplicit(ImplicitBody* s) {
    if (!s || --s->users > 0) return;
    if (s->moved) std::erase(movedImplicit_, s);
    world_.RemoveBody(s->body);
    std::erase_if(implicit_, [s](const std::unique_ptr<ImplicitBody>& b) { return b.get() == s; });
}

void PhysicsModule::Unhook(Collider* c, ContactRemoval how) {
    world_.RemoveShape(c->shape_, how);
    c->shape_ = {};
    c->attached_.Reset();
    ImplicitBody* s = c->implicit_;
    c->implicit_ = nullptr;
    ReleaseImplicit(s);
    comStale_ = true;
}


// Nearly every collider of a scene rides something moved at every step
// while nothing about its shape changes: while the bits it was described from
// stay, SyncCollider's description would come out the same, equal to what the
// world holds, and push nothing. Its shape is still there while nothing was
// removed from the world. Inline in the pass: most colliders end here.
inline bool PhysicsModule::StillQuiet(Collider& c, const GameObject* g, const Transform* t, uint64_t now) {
    if (!c.quiet_ || c.quietAt_ != world_.Removals() || c.ownersEpoch_ != ownersEpoch_) return false;
    const bool changed = physics_sync::ChangedSince(t, c.syncedAt_);
    if (changed && physics_sync::ReparentedSince(t, c.syncedAt_)) return false;
    const char* fields = reinterpret_cast<const char*>(&c) + c.fieldsAt_;
    const Collider::Seen& seen = c.seen_;
    uint32_t differ = 0;
    for (unsigned i = 0; i < c.fieldWords_; ++i) differ |= Bits(fields + 4 * i) ^ seen.fields[i];
    differ |= (Bits(&c.friction) ^ seen.friction) | (Bits(&c.bounciness) ^ seen.bounciness);
    if (differ != 0 || c.isTrigger != seen.trigger || g->layer() != seen.layer) return false;
    // The scale follows turns, scalings and changes of parent only.
    if (changed && t->worldBasisStamp() > c.syncedAt_ && !SameBits(Abs(t->lossyScale()), c.placement_.scale))
        return false;
    if (changed && c.implicit_) MarkMoved(*c.implicit_);
    c.syncedAt_ = now;
    return true;
}

void PhysicsModule::SyncColliders() {
    const uint64_t now = Transform::ChangeClock();
    for (const Slot<Collider>& slot : activeColliders_) {
        Collider* c = slot.component;
        // Component::IsActiveAndEnabled without its liveness checks (a look at
        // two more blocks of memory per collider and step): registered
        // components are alive, they leave the registry when destroyed.
        if (!c->enabled || !slot.object->activeInHierarchy()) {
            if (c->shape_ || c->implicit_) Unhook(c, ContactRemoval::ReportEnds);
            continue;
        }
        if (!StillQuiet(*c, slot.object, slot.transform, now)) SyncCollider(*c, slot.object, slot.transform, now);
    }
}

void PhysicsModule::SyncCollider(Collider& c, GameObject* g, Transform* t, uint64_t now) {
    c.quiet_ = false;
    bool fresh = !world_.IsValid(c.shape_);
    bool changed = fresh || physics_sync::ChangedSince(t, c.syncedAt_);
    bool refind = fresh || c.ownersEpoch_ != ownersEpoch_ ||
                  (changed && physics_sync::ReparentedSince(t, c.syncedAt_));
    const bool aligned = c.WorldAligned();
    const uint64_t version = c.DataVersion();
    Rigidbody* attached = c.attached_.get();
    Rigidbody* rb = refind ? OwnerOf(c) : attached;
    if (changed || rb != attached) {
        // The shape's pose relative to its body.
        c.placement_.scale = Abs(t->lossyScale());
        c.placement_.position = {};
        c.placement_.rotation = {};
        if (rb && rb->gameObject() != c.gameObject()) {
            Transform* bt = rb->transform();
            Quat inv = bt->rotation().Inverse();
            c.placement_.position = inv * (t->position() - bt->position());
            c.placement_.rotation = (inv * t->rotation()).Normalized();
            if (aligned) c.placement_.bodyRotation = bt->rotation();
        } else if (aligned) {
            c.placement_.bodyRotation = t->rotation();
        }
        if (c.implicit_ && !rb) MarkMoved(*c.implicit_);
    }
    c.syncedAt_ = now;

    ImplicitBody* oldImplicit = c.implicit_;
    BodyHandle target = rb ? rb->body_ : ImplicitBodyOf(c)->body;
    // Only a new owner (or a new body of it) puts the shape on another body.
    bool moved = !fresh && refind && world_.GetShapeBody(c.shape_) != target;
    bool dataChanged = version != c.pushedVersion_;

    const Collider::Placement& at = c.placement_;
    ShapeDesc& d = describing_;
    Blank(d);
    c.Describe(d, at.scale, fresh || moved || dataChanged);
    d.center = at.position + at.rotation * d.center;
    d.rotation = aligned ? at.bodyRotation.Inverse().Normalized() : at.rotation;
    d.trigger = c.isTrigger;
    d.layer = c.gameObject()->layer();
    d.friction = c.friction;
    d.restitution = c.bounciness;
    d.user = reinterpret_cast<uintptr_t>(&c);

    bool ok = true;
    if (fresh) {
        c.shape_ = world_.AddShape(target, d);
        ok = static_cast<bool>(c.shape_);
        comStale_ = true;
    } else if (moved) {
        ok = world_.MoveShape(c.shape_, target, d);
        comStale_ = true;
    } else if (const ShapeDesc* pushed = world_.GetShapeDesc(c.shape_); dataChanged || !SameShape(d, *pushed)) {
        if (!dataChanged) d.terrain.heights = pushed->terrain.heights;
        ok = world_.UpdateShape(c.shape_, d);
        comStale_ = true;
    }
    c.pushedVersion_ = version;
    // A failed push is tried again at the next sync, owner and all.
    c.ownersEpoch_ = ok ? ownersEpoch_ : ownersEpoch_ - 1;
    // Off the implicit body only now: removing it earlier would take the shape along.
    if (rb && oldImplicit) {
        c.implicit_ = nullptr;
        ReleaseImplicit(oldImplicit);
    }
    if (rb != attached) c.attached_.Reset(rb);
    c.module_ = this;
    // Quiet from now on when the world holds just this description and the
    // shape sits on its own object's body (no placement but the scale).
    if (ok && c.fieldWords_ > 0 && !aligned && (rb ? rb->gameObject() == g : c.implicit_ != nullptr) &&
        SameShape(d, *world_.GetShapeDesc(c.shape_))) {
        c.quiet_ = true;
        c.quietAt_ = world_.Removals();
        Collider::Seen& seen = c.seen_;
        const char* fields = reinterpret_cast<const char*>(&c) + c.fieldsAt_;
        for (unsigned i = 0; i < c.fieldWords_; ++i) seen.fields[i] = Bits(fields + 4 * i);
        seen.friction = Bits(&c.friction);
        seen.bounciness = Bits(&c.bounciness);
        seen.trigger = c.isTrigger;
        seen.layer = g->layer();
    }
    if (!ok && !c.reportedBad_) {
        c.reportedBad_ = true;
        std::string why = d.type == ShapeType::Terrain ? d.terrain.Validate() : "";
        if (why.empty() && rb && d.type == ShapeType::Terrain) why = "a terrain can't move with a Rigidbody";
        Log::Error(c.ClassInfo().name + " on '" + c.gameObject()->name() + "': unusable shape" +
                   (why.empty() ? std::string() : ": " + why));
    }
}

void PhysicsModule::SyncWheels() {
    for (WheelCollider* w : engine().world().Components<WheelCollider>()) {
        Rigidbody* rb = w->IsActiveAndEnabled() ? OwnerOf(*w) : nullptr;
        if (!rb) {
            world_.RemoveWheel(w->wheel_);
            w->wheel_ = {};
            w->attached_.Reset();
            if (w->IsActiveAndEnabled() && !w->warned_) {
                w->warned_ = true;
                Log::Warning("WheelCollider on '" + w->gameObject()->name() + "' has no Rigidbody above it");
            }
            continue;
        }
        Transform* bt = rb->transform();
        WheelDesc d;
        d.center = bt->rotation().Inverse() * (w->transform()->TransformPoint(w->center) - bt->position());
        d.radius = w->radius;
        d.suspensionDistance = w->suspensionDistance;
        d.suspensionSpring = w->suspensionSpring;
        d.suspensionDamper = w->suspensionDamper;
        d.friction = w->friction;
        if (!world_.IsValid(w->wheel_) || w->attached_.get() != rb) {
            world_.RemoveWheel(w->wheel_);
            w->wheel_ = world_.AddWheel(rb->body_, d);
        } else {
            world_.SetWheelDesc(w->wheel_, d);
        }
        w->attached_.Reset(rb);
        w->module_ = this;
        world_.SetWheelInput(w->wheel_, w->motorTorque, w->brakeTorque, w->steerAngle);
    }
}

void PhysicsModule::MarkMoved(ImplicitBody& s) {
    if (s.moved) return;
    s.moved = true;
    movedImplicit_.push_back(&s);
}

void PhysicsModule::SyncImplicitBodies(bool poses) {
    // Implicit bodies outlive their colliders only when those went without a
    // word (their object destroyed): drop them when the scene changed.
    if (syncedVersion_ != sweptVersion_) {  // SceneVersion(), as Sync just read it
        sweptVersion_ = syncedVersion_;
        std::erase_if(implicit_, [this](const std::unique_ptr<ImplicitBody>& s) {
            if (s->users > 0 && s->object) return false;
            if (s->moved) std::erase(movedImplicit_, s.get());
            world_.RemoveBody(s->body);
            return true;
        });
    }
    if (!poses || movedImplicit_.empty()) return;
    // In creation order of the objects, so the world sees the same calls in
    // the same order for the same scene.
    // Mostly marked in that order already.
    auto byId = [](const ImplicitBody* a, const ImplicitBody* b) { return a->id < b->id; };
    if (!std::is_sorted(movedImplicit_.begin(), movedImplicit_.end(), byId))
        std::sort(movedImplicit_.begin(), movedImplicit_.end(), byId);
    for (ImplicitBody* s : movedImplicit_) {
        s->moved = false;
        GameObject* g = s->object.get();
        if (!g) continue;
        Transform* t = g->transform();
        Vec3 p = t->position();
        Quat q = t->rotation();
        if (p == s->position && q == s->rotation) continue;
        // Moved by code: a kinematic body from now on, so its moves push what
        // they meet and cost the broadphase no more than any moving body.
        if (!s->kinematic) {
            s->kinematic = true;
            world_.SetBodyType(s->body, BodyType::Kinematic);
        }
        world_.SetBodyPose(s->body, p, q);
        s->position = p;
        s->rotation = q;
    }
    movedImplicit_.clear();
}

void PhysicsModule::SyncCentersOfMass() {
    // Automatic centres of mass follow the colliders just synced.
    if (!comStale_) return;
    comStale_ = false;
    for (Rigidbody* rb : engine().world().Components<Rigidbody>()) {
        if (rb->comSet_ || !world_.IsValid(rb->body_)) continue;
        rb->centerOfMass = rb->knownCom_ = world_.GetCenterOfMass(rb->body_);
    }
}

}  // namespace engine
