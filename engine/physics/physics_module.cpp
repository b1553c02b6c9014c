// PhysicsModule: the step, the write-back of simulated poses and the delivery
// of 3D contact callbacks. Syncing the scene in is in physics_sync*.cpp.
#include "engine/physics/physics_module.h"

#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

ENGINE_MODULE(PhysicsModule);

PhysicsModule::~PhysicsModule() {
    // Components outliving the module must not call back into it.
    World& scene = engine().world();
    for (Rigidbody* c : scene.Components<Rigidbody>())
        if (c->module_ == this) c->module_ = nullptr;
    for (Collider* c : scene.Components<Collider>())
        if (c->module_ == this) c->module_ = nullptr;
    for (WheelCollider* c : scene.Components<WheelCollider>())
        if (c->module_ == this) c->module_ = nullptr;
    for (Rigidbody2D* c : scene.Components<Rigidbody2D>())
        if (c->module_ == this) c->module_ = nullptr;
    for (Collider2D* c : scene.Components<Collider2D>())
        if (c->module_ == this) c->module_ = nullptr;
}

PhysicsModule* PhysicsModule::Install(Engine& engine) {
    if (auto* m = engine.GetModule<PhysicsModule>()) return m;
    return static_cast<PhysicsModule*>(engine.AddModule(std::make_unique<PhysicsModule>(engine)));
}

PhysicsModule* PhysicsModule::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetModule<PhysicsModule>() : nullptr;
}

uint64_t PhysicsModule::SceneVersion() const {
    // Each index only counts up, so the sum changes whenever one does.
    const World& scene = engine().world();
    return scene.Index(Rigidbody::StaticType()).version() + scene.Index(Collider::StaticType()).version() +
           scene.Index(WheelCollider::StaticType()).version() + scene.Index(Rigidbody2D::StaticType()).version() +
           scene.Index(Collider2D::StaticType()).version();
}

void PhysicsModule::SyncIfChanged() {
    if (syncedVersion_ != SceneVersion()) Sync(false);
}

void PhysicsModule::Sync(bool poses) {
    syncedVersion_ = SceneVersion();
    SyncBodies(poses);
    SyncColliders();
    SyncWheels();
    SyncStatics(poses);
    Sync2D(poses);
}

void PhysicsModule::PhysicsStep(float dt) {
    Sync(true);
    world_.Step(dt);
    world2d_.Step(dt);
    Pull();
    Pull2D();
    Deliver();
    Deliver2D();
}

void PhysicsModule::Pull() {
    for (Rigidbody* rb : engine().world().Components<Rigidbody>()) {
        if (rb->module_ != this || !world_.IsValid(rb->body_)) continue;
        if (world_.GetBodyType(rb->body_) != BodyType::Dynamic || !world_.IsAwake(rb->body_)) continue;
        Vec3 p;
        Quat q;
        world_.GetBodyPose(rb->body_, &p, &q);
        Transform* t = rb->transform();
        t->SetPosition(p);
        t->SetRotation(q);
        // Read back: what the transform makes of it is what later steps compare with.
        rb->pose_ = t->position();
        rb->rotation_ = t->rotation();
        rb->velocity = rb->knownVelocity_ = world_.GetVelocity(rb->body_);
        rb->angularVelocity = rb->knownAngularVelocity_ = world_.GetAngularVelocity(rb->body_);
    }
}

namespace {

template <class F>
void Guarded(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " of " + c->ClassInfo().name + " on '" + c->gameObject()->name() +
                   "' failed: " + e.what());
    }
}

// The objects whose components hear about a collider's contacts: its own and
// its rigidbody's, once each.
int Receivers(GameObject* own, GameObject* body, GameObject* out[2]) {
    out[0] = own;
    if (body && body != own) {
        out[1] = body;
        return 2;
    }
    return 1;
}

struct Contact3D {
    ContactEventType type;
    Ref<Collider> a, b;
    Ref<Rigidbody> bodyA, bodyB;
    Vec3 point, normal;  // normal from b towards a
};

}  // namespace

void PhysicsModule::Deliver() {
    const std::vector<ContactEvent>& events = world_.Events();
    if (events.empty()) return;
    // Taken before any callback runs, while every collider named is alive.
    std::vector<Contact3D> list;
    list.reserve(events.size());
    for (const ContactEvent& e : events) {
        auto* a = reinterpret_cast<Collider*>(static_cast<uintptr_t>(e.userA));
        auto* b = reinterpret_cast<Collider*>(static_cast<uintptr_t>(e.userB));
        if (!a || !b || !a->IsAlive() || !b->IsAlive()) continue;
        list.push_back({e.type, Ref<Collider>(a), Ref<Collider>(b), a->attached_, b->attached_, e.point, e.normal});
    }

    for (const Contact3D& c : list) {
        bool enter = c.type == ContactEventType::CollisionBegin || c.type == ContactEventType::TriggerBegin;
        bool trigger = c.type == ContactEventType::TriggerBegin || c.type == ContactEventType::TriggerEnd;
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? c.a.get() : c.b.get();
            Collider* other = side == 0 ? c.b.get() : c.a.get();
            if (!self || !other) break;
            Rigidbody* selfBody = (side == 0 ? c.bodyA : c.bodyB).get();
            Rigidbody* otherBody = (side == 0 ? c.bodyB : c.bodyA).get();
            Collision col(self, other, otherBody, c.point, side == 0 ? c.normal : -c.normal, enter ? 1 : 0);
            GameObject* objects[2];
            int n = Receivers(self->gameObject(), selfBody ? selfBody->gameObject() : nullptr, objects);
            for (int o = 0; o < n; ++o) {
                Ref<GameObject> target(objects[o]);
                // Index loop: a callback may add components.
                for (size_t i = 0; target && i < target->components().size(); ++i) {
                    Component* comp = target->components()[i].get();
                    if (!comp->IsAlive()) continue;
                    // Stop once either collider is gone: its side must not be handed out dead.
                    if (!c.a || !c.b) break;
                    if (trigger) {
                        if (enter)
                            Guarded(comp, "OnTriggerEnter", [&] { comp->OnTriggerEnter(*other); });
                        else
                            Guarded(comp, "OnTriggerExit", [&] { comp->OnTriggerExit(*other); });
                    } else {
                        if (enter)
                            Guarded(comp, "OnCollisionEnter", [&] { comp->OnCollisionEnter(col); });
                        else
                            Guarded(comp, "OnCollisionExit", [&] { comp->OnCollisionExit(col); });
                    }
                }
            }
        }
    }
}

void PhysicsModule::Forget(Rigidbody* rb) {
    // Colliders on it lose their shapes with it; they find their new owner at the next sync.
    world_.RemoveBody(rb->body_);
    rb->body_ = {};
    rb->module_ = nullptr;
}

void PhysicsModule::Forget(Collider* c) {
    Unhook(c, ContactRemoval::Silent);
    c->module_ = nullptr;
}

void PhysicsModule::Forget(WheelCollider* w) {
    world_.RemoveWheel(w->wheel_);
    w->wheel_ = {};
    w->module_ = nullptr;
}

}  // namespace engine
