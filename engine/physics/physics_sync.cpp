// Scene -> 3D physics world: bodies for active Rigidbodies, shapes for active
// colliders on their owner's body (or their object's static body), wheels,
// and the poses and fields code changed since the last look.
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace engine {
namespace {

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

BodyType TypeOf(const Rigidbody& rb) { return rb.isKinematic ? BodyType::Kinematic : BodyType::Dynamic; }

bool SameShape(const ShapeDesc& a, const ShapeDesc& b) {
    return a.type == b.type && a.center == b.center && a.rotation == b.rotation && a.size == b.size &&
           a.radius == b.radius && a.height == b.height && a.axis == b.axis && a.trigger == b.trigger &&
           a.layer == b.layer && a.friction == b.friction && a.restitution == b.restitution && a.user == b.user &&
           a.terrain.resolution == b.terrain.resolution && a.terrain.size == b.terrain.size;
}

}  // namespace

Rigidbody* PhysicsModule::OwnerOf(const Component& c) {
    for (Transform* t = c.transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return world_.IsValid(rb->body_) ? rb : nullptr;
    return nullptr;
}

void PhysicsModule::SyncBodies(bool poses) {
    for (Rigidbody* rb : engine().world().Components<Rigidbody>()) {
        bool want = rb->IsAlive() && rb->gameObject()->activeInHierarchy();
        if (!want) {
            // Deactivated: its colliders are inactive too, and end their contacts.
            if (rb->body_) world_.RemoveBody(rb->body_, ContactRemoval::ReportEnds);
            rb->body_ = {};
            continue;
        }
        Transform* t = rb->transform();
        if (!world_.IsValid(rb->body_)) {
            BodyDesc d;
            d.type = TypeOf(*rb);
            d.position = t->position();
            d.rotation = t->rotation();
            d.mass = rb->mass;
            d.useGravity = rb->useGravity;
            d.linearDamping = rb->drag;
            d.angularDamping = rb->angularDrag;
            d.user = reinterpret_cast<uintptr_t>(rb);
            rb->body_ = world_.AddBody(d);
            rb->module_ = this;
            rb->pose_ = d.position;
            rb->rotation_ = d.rotation;
            if (rb->velocity != Vec3{}) world_.SetVelocity(rb->body_, rb->velocity);
            if (rb->angularVelocity != Vec3{}) world_.SetAngularVelocity(rb->body_, rb->angularVelocity);
            rb->knownVelocity_ = rb->velocity;
            rb->knownAngularVelocity_ = rb->angularVelocity;
            // A centre of mass given before the body existed counts as set.
            if (rb->centerOfMass != Vec3{}) rb->comSet_ = true;
            if (rb->comSet_) world_.SetCenterOfMass(rb->body_, rb->centerOfMass);
            rb->knownCom_ = rb->centerOfMass;
        } else {
            BodyHandle b = rb->body_;
            if (world_.GetBodyType(b) != TypeOf(*rb)) world_.SetBodyType(b, TypeOf(*rb));
            if (rb->mass != world_.GetMass(b) && rb->mass > 0) world_.SetMass(b, rb->mass);
            if (rb->useGravity != world_.GetUseGravity(b)) world_.SetUseGravity(b, rb->useGravity);
            world_.SetDamping(b, rb->drag, rb->angularDrag);
            if (rb->velocity != rb->knownVelocity_) world_.SetVelocity(b, rb->velocity);
            if (rb->angularVelocity != rb->knownAngularVelocity_) world_.SetAngularVelocity(b, rb->angularVelocity);
            rb->knownVelocity_ = rb->velocity;
            rb->knownAngularVelocity_ = rb->angularVelocity;
            if (rb->centerOfMass != rb->knownCom_) {
                rb->comSet_ = true;
                world_.SetCenterOfMass(b, rb->centerOfMass);
                rb->knownCom_ = rb->centerOfMass;
            }
            if (poses) {
                Vec3 p = t->position();
                Quat q = t->rotation();
                if (p != rb->pose_ || !(q == rb->rotation_)) {
                    world_.SetBodyPose(b, p, q);
                    rb->pose_ = p;
                    rb->rotation_ = q;
                }
            }
        }
        for (auto& [f, mode] : rb->pendingForces_) world_.AddForce(rb->body_, f, mode);
        rb->pendingForces_.clear();
    }
}

BodyHandle PhysicsModule::StaticFor(Collider* c) {
    GameObject* g = c->gameObject();
    StaticBody& s = statics_[g->GetInstanceID()];
    if (!world_.IsValid(s.body)) {
        BodyDesc d;
        d.type = BodyType::Static;
        d.position = s.position = g->transform()->position();
        d.rotation = s.rotation = g->transform()->rotation();
        s.body = world_.AddBody(d);
        s.object.Reset(g);
        s.users = 0;
    }
    if (c->staticOwner_ != g->GetInstanceID()) {
        ReleaseStatic(c->staticOwner_);
        c->staticOwner_ = g->GetInstanceID();
        ++s.users;
    }
    return s.body;
}

void PhysicsModule::ReleaseStatic(int64_t owner) {
    if (owner == 0) return;
    auto it = statics_.find(owner);
    if (it == statics_.end() || --it->second.users > 0) return;
    world_.RemoveBody(it->second.body);
    statics_.erase(it);
}

void PhysicsModule::Unhook(Collider* c, ContactRemoval how) {
    world_.RemoveShape(c->shape_, how);
    c->shape_ = {};
    c->attached_.Reset();
    int64_t owner = c->staticOwner_;
    c->staticOwner_ = 0;
    ReleaseStatic(owner);
}

void PhysicsModule::SyncColliders() {
    for (Collider* c : engine().world().Components<Collider>()) {
        if (!c->IsActiveAndEnabled()) {
            if (c->shape_ || c->staticOwner_) Unhook(c, ContactRemoval::ReportEnds);
            continue;
        }
        Rigidbody* rb = OwnerOf(*c);
        Transform* t = c->transform();
        // The shape's pose relative to its body.
        Vec3 relPos;
        Quat relRot;
        Quat bodyRot = t->rotation();
        if (rb && rb->gameObject() != c->gameObject()) {
            Transform* bt = rb->transform();
            Quat inv = bt->rotation().Inverse();
            relPos = inv * (t->position() - bt->position());
            relRot = (inv * t->rotation()).Normalized();
            bodyRot = bt->rotation();
        }
        int64_t oldOwner = c->staticOwner_;
        BodyHandle target = rb ? rb->body_ : StaticFor(c);
        bool fresh = !world_.IsValid(c->shape_);
        bool moved = !fresh && world_.GetShapeBody(c->shape_) != target;
        bool dataChanged = c->DataVersion() != c->pushedVersion_;

        ShapeDesc d;
        c->Describe(d, Abs(t->lossyScale()), fresh || moved || dataChanged);
        d.center = relPos + relRot * d.center;
        d.rotation = c->WorldAligned() ? bodyRot.Inverse().Normalized() : relRot;
        d.trigger = c->isTrigger;
        d.layer = c->gameObject()->layer();
        d.friction = c->friction;
        d.restitution = c->bounciness;
        d.user = reinterpret_cast<uintptr_t>(c);

        bool ok = true;
        if (fresh) {
            c->shape_ = world_.AddShape(target, d);
            ok = static_cast<bool>(c->shape_);
        } else if (moved) {
            ok = world_.MoveShape(c->shape_, target, d);
        } else if (const ShapeDesc* pushed = world_.GetShapeDesc(c->shape_); dataChanged || !SameShape(d, *pushed)) {
            if (!dataChanged) d.terrain.heights = pushed->terrain.heights;
            ok = world_.UpdateShape(c->shape_, d);
        }
        c->pushedVersion_ = c->DataVersion();
        // Off the static body only now: removing it earlier would take the shape along.
        if (rb && oldOwner) {
            c->staticOwner_ = 0;
            ReleaseStatic(oldOwner);
        }
        c->attached_.Reset(rb);
        c->module_ = this;
        if (!ok && !c->reportedBad_) {
            c->reportedBad_ = true;
            std::string why = d.type == ShapeType::Terrain ? d.terrain.Validate() : "";
            if (why.empty() && rb && d.type == ShapeType::Terrain) why = "a terrain can't move with a Rigidbody";
            Log::Error(c->ClassInfo().name + " on '" + c->gameObject()->name() + "': unusable shape" +
                       (why.empty() ? std::string() : ": " + why));
        }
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

void PhysicsModule::SyncStatics(bool poses) {
    for (auto it = statics_.begin(); it != statics_.end();) {
        StaticBody& s = it->second;
        if (s.users <= 0 || !s.object) {
            world_.RemoveBody(s.body);
            it = statics_.erase(it);
            continue;
        }
        if (poses) {
            Transform* t = s.object->transform();
            Vec3 p = t->position();
            Quat q = t->rotation();
            if (p != s.position || !(q == s.rotation)) {
                world_.SetBodyPose(s.body, p, q);
                s.position = p;
                s.rotation = q;
            }
        }
        ++it;
    }
    // Automatic centres of mass follow the colliders just synced.
    for (Rigidbody* rb : engine().world().Components<Rigidbody>()) {
        if (rb->module_ != this || rb->comSet_ || !world_.IsValid(rb->body_)) continue;
        rb->centerOfMass = rb->knownCom_ = world_.GetCenterOfMass(rb->body_);
    }
}

}  // namespace engine
