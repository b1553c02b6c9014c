// Scene <-> 2D physics world: the same flow as in 3D (physics_sync.cpp and
// physics_module.cpp) for Rigidbody2D and the 2D colliders.
#include <cmath>
#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/internal/physics_registry.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics_module.h"

namespace engine {
namespace {

BodyType TypeOf(const Rigidbody2D& rb) {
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
    Vec3 r = t->right();
    return det::Atan2(r.y, r.x) * kRad2Deg;
}

Vec2 Rotate(Vec2 v, float degrees) {
    float c = det::Cos(degrees * kDeg2Rad), s = det::Sin(degrees * kDeg2Rad);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

bool SameFixture(const Fixture2DDesc& a, const Fixture2DDesc& b) {
    return a.type == b.type && a.center == b.center && a.angleDegrees == b.angleDegrees && a.size == b.size &&
           a.radius == b.radius && a.trigger == b.trigger && a.layer == b.layer && a.friction == b.friction &&
           a.restitution == b.restitution && a.user == b.user;
}

template <class F>
void Guarded(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " of " + c->ClassInfo().name + " on '" + c->gameObject()->name() +
                   "' failed: " + e.what());
    }
}

}  // namespace

Rigidbody2D* PhysicsModule::OwnerOf2D(const Component& c) {
    for (Transform* t = c.transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody2D>())
            return world2d_.IsValid(rb->body_) ? rb : nullptr;
    return nullptr;
}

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
    if (c->staticOwner_ != g->GetInstanceID()) {
        ReleaseStatic2D(c->staticOwner_);
        c->staticOwner_ = g->GetInstanceID();
        ++s.users;
    }
    return s.body;
}

void PhysicsModule::ReleaseStatic2D(int64_t owner) {
    if (owner == 0) return;
    auto it = statics2d_.find(owner);
    if (it == statics2d_.end() || --it->second.users > 0) return;
    world2d_.RemoveBody(it->second.body);
    statics2d_.erase(it);
}

void PhysicsModule::Unhook(Collider2D* c, ContactRemoval how) {
    world2d_.RemoveFixture(c->fixture_, how);
    c->fixture_ = {};
    c->attached_.Reset();
    int64_t owner = c->staticOwner_;
    c->staticOwner_ = 0;
    ReleaseStatic2D(owner);
}

void PhysicsModule::Sync2D(bool poses) {
    PhysicsRegistry& reg = PhysicsRegistry::Get();
    for (Rigidbody2D* rb : reg.rigidbodies2d) {
        if (!Mine(rb)) continue;
        if (!(rb->IsAlive() && rb->gameObject()->activeInHierarchy())) {
            if (rb->body_) world2d_.RemoveBody(rb->body_, ContactRemoval::ReportEnds);
            rb->body_ = {};
            continue;
        }
        Transform* t = rb->transform();
        Vec2 p = Flat(t->position());
        float a = AngleOf(t);
        if (!world2d_.IsValid(rb->body_)) {
            Body2DDesc d;
            d.type = TypeOf(*rb);
            d.position = rb->pose_ = p;
            d.angleDegrees = rb->angle_ = a;
            d.mass = rb->mass;
            d.gravityScale = rb->gravityScale;
            d.linearDamping = rb->drag;
            d.angularDamping = rb->angularDrag;
            d.fixedRotation = rb->freezeRotation;
            d.user = reinterpret_cast<uintptr_t>(rb);
            rb->body_ = world2d_.AddBody(d);
            rb->module_ = this;
            world2d_.SetVelocity(rb->body_, rb->velocity);
            world2d_.SetAngularVelocity(rb->body_, rb->angularVelocity);
        } else {
            Body2DHandle b = rb->body_;
            if (world2d_.GetBodyType(b) != TypeOf(*rb)) world2d_.SetBodyType(b, TypeOf(*rb));
            if (rb->mass != world2d_.GetMass(b)) world2d_.SetMass(b, rb->mass);
            world2d_.SetGravityScale(b, rb->gravityScale);
            if (rb->velocity != rb->knownVelocity_) world2d_.SetVelocity(b, rb->velocity);
            if (rb->angularVelocity != rb->knownAngularVelocity_) world2d_.SetAngularVelocity(b, rb->angularVelocity);
            if (poses && (p != rb->pose_ || a != rb->angle_)) {
                world2d_.SetBodyPose(b, p, a);
                rb->pose_ = p;
                rb->angle_ = a;
            }
        }
        rb->knownVelocity_ = rb->velocity;
        rb->knownAngularVelocity_ = rb->angularVelocity;
        for (auto& [f, mode] : rb->pendingForces_) world2d_.AddForce(rb->body_, f, mode);
        rb->pendingForces_.clear();
    }

    for (Collider2D* c : reg.colliders2d) {
        if (!Mine(c)) continue;
        if (!c->IsActiveAndEnabled()) {
            if (c->fixture_ || c->staticOwner_) Unhook(c, ContactRemoval::ReportEnds);
            continue;
        }
        Rigidbody2D* rb = OwnerOf2D(*c);
        Transform* t = c->transform();
        Vec2 relPos;
        float relAngle = 0;
        if (rb && rb->gameObject() != c->gameObject()) {
            float ba = AngleOf(rb->transform());
            relPos = Rotate(Flat(t->position()) - Flat(rb->transform()->position()), -ba);
            relAngle = AngleOf(t) - ba;
        }
        Vec3 s = t->lossyScale();
        Fixture2DDesc d;
        c->Describe(d, {std::fabs(s.x), std::fabs(s.y)});
        d.center = relPos + Rotate(d.center, relAngle);
        d.angleDegrees = relAngle;
        d.trigger = c->isTrigger;
        d.layer = c->gameObject()->layer();
        d.friction = c->friction;
        d.restitution = c->bounciness;
        d.user = reinterpret_cast<uintptr_t>(c);

        int64_t oldOwner = c->staticOwner_;
        Body2DHandle target = rb ? rb->body_ : StaticFor(c);
        if (!world2d_.IsValid(c->fixture_))
            c->fixture_ = world2d_.AddFixture(target, d);
        else if (world2d_.GetFixtureBody(c->fixture_) != target)
            world2d_.MoveFixture(c->fixture_, target, d);
        else if (!SameFixture(d, *world2d_.GetFixtureDesc(c->fixture_)))
            world2d_.UpdateFixture(c->fixture_, d);
        if (rb && oldOwner) {
            c->staticOwner_ = 0;
            ReleaseStatic2D(oldOwner);
        }
        c->attached_.Reset(rb);
        c->module_ = this;
    }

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
    for (Rigidbody2D* rb : PhysicsRegistry::Get().rigidbodies2d) {
        if (rb->module_ != this || !world2d_.IsValid(rb->body_)) continue;
        if (world2d_.GetBodyType(rb->body_) != BodyType::Dynamic || !world2d_.IsAwake(rb->body_)) continue;
        Vec2 p;
        float a;
        world2d_.GetBodyPose(rb->body_, &p, &a);
        Transform* t = rb->transform();
        t->SetPosition({p.x, p.y, t->position().z});
        t->SetRotation(Quat::AngleAxis(a, Vec3::Forward()));
        rb->pose_ = Flat(t->position());
        rb->angle_ = AngleOf(t);
        rb->velocity = rb->knownVelocity_ = world2d_.GetVelocity(rb->body_);
        rb->angularVelocity = rb->knownAngularVelocity_ = world2d_.GetAngularVelocity(rb->body_);
    }
}

namespace {
struct Contact2D {
    ContactEventType type;
    Ref<Collider2D> a, b;
    Ref<Rigidbody2D> bodyA, bodyB;
    Vec2 point, normal;  // normal from b towards a
};
}  // namespace

void PhysicsModule::Deliver2D() {
    const std::vector<Contact2DEvent>& events = world2d_.Events();
    if (events.empty()) return;
    std::vector<Contact2D> list;
    for (const Contact2DEvent& e : events) {
        auto* a = reinterpret_cast<Collider2D*>(static_cast<uintptr_t>(e.userA));
        auto* b = reinterpret_cast<Collider2D*>(static_cast<uintptr_t>(e.userB));
        if (!a || !b || !a->IsAlive() || !b->IsAlive()) continue;
        list.push_back({e.type, Ref<Collider2D>(a), Ref<Collider2D>(b), a->attached_, b->attached_, e.point, e.normal});
    }
    for (const Contact2D& c : list) {
        bool enter = c.type == ContactEventType::CollisionBegin || c.type == ContactEventType::TriggerBegin;
        bool trigger = c.type == ContactEventType::TriggerBegin || c.type == ContactEventType::TriggerEnd;
        for (int side = 0; side < 2; ++side) {
            Collider2D* self = side == 0 ? c.a.get() : c.b.get();
            Collider2D* other = side == 0 ? c.b.get() : c.a.get();
            if (!self || !other) break;
            Rigidbody2D* selfBody = (side == 0 ? c.bodyA : c.bodyB).get();
            Rigidbody2D* otherBody = (side == 0 ? c.bodyB : c.bodyA).get();
            Collision2D col(self, other, otherBody, c.point, side == 0 ? c.normal : c.normal * -1.0f, enter ? 1 : 0);
            GameObject* objects[2] = {self->gameObject(), nullptr};
            int n = 1;
            if (selfBody && selfBody->gameObject() != objects[0]) objects[n++] = selfBody->gameObject();
            for (int o = 0; o < n; ++o) {
                Ref<GameObject> target(objects[o]);
                for (size_t i = 0; target && i < target->components().size(); ++i) {
                    Component* comp = target->components()[i].get();
                    if (!comp->IsAlive()) continue;
                    if (!c.a || !c.b) break;
                    if (trigger) {
                        if (enter)
                            Guarded(comp, "OnTriggerEnter2D", [&] { comp->OnTriggerEnter2D(*other); });
                        else
                            Guarded(comp, "OnTriggerExit2D", [&] { comp->OnTriggerExit2D(*other); });
                    } else {
                        if (enter)
                            Guarded(comp, "OnCollisionEnter2D", [&] { comp->OnCollisionEnter2D(col); });
                        else
                            Guarded(comp, "OnCollisionExit2D", [&] { comp->OnCollisionExit2D(col); });
                    }
                }
            }
        }
    }
}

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
