// PhysicsModule: the step, the write-back of simulated poses and the delivery
// of contact callbacks (one for both dimensions). Syncing the scene in is in physics_sync*.cpp.
#include "engine/physics/physics_module.h"

#include <string>

#include "engine/core/callback_guard.h"
#include "engine/core/component_index.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/internal/scoped_clock.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

ENGINE_MODULE(PhysicsModule);

namespace {

void CheckBodyCount(const SceneContents& scene) {
    size_t bodies = 0;
    for (GameObject* g : scene.objects()) {
        if (!g->GetComponent<Rigidbody>() && !g->GetComponent<Collider>() && !g->GetComponent<Rigidbody2D>() &&
            !g->GetComponent<Collider2D>())
            continue;
        if (++bodies > PhysicsModule::kMaxSceneBodies)
            scene.Fail(scene.PathOf(g), "more than " + std::to_string(PhysicsModule::kMaxSceneBodies) +
                                            " objects with a collider or a Rigidbody in one scene; this is number " +
                                            std::to_string(bodies));
    }
}

const bool bodyCountCheckAdded = (SceneLoader::AddSceneCheck(&CheckBodyCount), true);

}  // namespace

PhysicsModule::~PhysicsModule() {
    // Components outliving the module must not call back into it.
    World& scene = engine().world();
    for (Rigidbody* c : scene.Components<Rigidbody>())
        if (c->module_ == this) c->module_ = nullptr;
    for (Collider* c : scene.Components<Collider>())
        if (c->module_ == this) {
            c->module_ = nullptr;
            c->implicit_ = nullptr;  // went with the module
        }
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
    if (versionWorld_ != &scene) {
        versionWorld_ = &scene;
        const TypeInfo* types[] = {&Rigidbody::StaticType(), &Collider::StaticType(), &WheelCollider::StaticType(),
                                   &Rigidbody2D::StaticType(), &Collider2D::StaticType()};
        for (size_t i = 0; i < std::size(types); ++i) versionIndices_[i] = &scene.Index(*types[i]);
    }
    uint64_t sum = 0;
    for (const ComponentIndex* index : versionIndices_) sum += index->version();
    return sum;
}

void PhysicsModule::SyncIfChanged() {
    // Casts must find parked bodies too.
    if (parkedGroups_ > 0) {
        if (groupsVersion_ != SceneVersion() || groupsReparent_ != Transform::ReparentClock()) RebuildGroups();
        WakeParked();
    }
    if (syncedVersion_ != SceneVersion()) Sync(false);
    else if (listsStale_) RebuildActiveLists();
}

void PhysicsModule::Sync(bool poses) {
    // Nothing below adds, removes or switches components.
    const uint64_t version = SceneVersion();
    if (groupsVersion_ != version || groupsReparent_ != Transform::ReparentClock()) RebuildGroups();
    if (poses) WakeGroups();
    if (listsStale_) RebuildActiveLists();
    const uint64_t live = world_.LiveVersion();
    syncedVersion_ = version;
    SyncBodies(poses);
    SyncColliders();
    // Most scenes have no wheels and nothing in 2D: their passes would only
    // walk empty lists (the indices SceneVersion just found).
    if (!versionIndices_[2]->empty()) SyncWheels();
    SyncImplicitBodies(poses);
    SyncCentersOfMass();
    if (poses) {
        // Bodies that came or turned dynamic may be near a parked group.
        if (world_.LiveVersion() != live) WakeGroups();
        ParkGroups();
        if (listsStale_) RebuildActiveLists();
    }
    if (!versionIndices_[3]->empty() || !versionIndices_[4]->empty() || !statics2d_.empty()) Sync2D(poses);
}

void PhysicsModule::Pull() {
    for (const Slot<Rigidbody>& slot : activeBodies_) {
        Rigidbody* rb = slot.component;
        if (rb->synced_.kinematic || !world_.IsAwake(rb->body_)) continue;
        Vec3 p;
        Quat q;
        world_.GetBodyPose(rb->body_, &p, &q);
        Transform* t = slot.transform;
        t->SetPosition(p);
        t->SetRotation(q);
        // Read back: what the transform makes of it is what later steps compare with.
        rb->pose_ = t->position();
        rb->rotation_ = t->rotation();
        rb->velocity = rb->knownVelocity_ = world_.GetVelocity(rb->body_);
        rb->angularVelocity = rb->knownAngularVelocity_ = world_.GetAngularVelocity(rb->body_);
        // Its own writes are no move by code.
        rb->syncedAt_ = Transform::ChangeClock();
    }
}

namespace {

// What differs between the 3D and 2D deliveries: the classes and the callbacks.
struct Contacts3D {
    using ColliderClass = Collider;
    using BodyClass = Rigidbody;
    using CollisionClass = Collision;
    using Event = ContactEvent;
    static constexpr const char* kCollisionEnter = "OnCollisionEnter";
    static constexpr const char* kCollisionExit = "OnCollisionExit";
    static constexpr const char* kTriggerEnter = "OnTriggerEnter";
    static constexpr const char* kTriggerExit = "OnTriggerExit";
    static void CollisionEnter(Component& c, const Collision& col) { c.OnCollisionEnter(col); }
    static void CollisionExit(Component& c, const Collision& col) { c.OnCollisionExit(col); }
    static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static void TriggerExit(Component& c, Collider& other) { c.OnTriggerExit(other); }
};

struct Contacts2D {
    using ColliderClass = Collider2D;
    using BodyClass = Rigidbody2D;
    using CollisionClass = Collision2D;
    using Event = Contact2DEvent;
    static constexpr const char* kCollisionEnter = "OnCollisionEnter2D";
    static constexpr const char* kCollisionExit = "OnCollisionExit2D";
    static constexpr const char* kTriggerEnter = "OnTriggerEnter2D";
    static constexpr const char* kTriggerExit = "OnTriggerExit2D";
    static void CollisionEnter(Component& c, const Collision2D& col) { c.OnCollisionEnter2D(col); }
    static void CollisionExit(Component& c, const Collision2D& col) { c.OnCollisionExit2D(col); }
    static void TriggerEnter(Component& c, Collider2D& other) { c.OnTriggerEnter2D(other); }
    static void TriggerExit(Component& c, Collider2D& other) { c.OnTriggerExit2D(other); }
};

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

}  // namespace

void PhysicsModule::ReserveDelivery() {
    // The first contact of play finds its list made.
    Deliver<Contacts3D>({}, 64);
    Deliver<Contacts2D>({}, 64);
}

template <class Dim>
void PhysicsModule::Deliver(const std::vector<typename Dim::Event>& events, size_t room) {
    using ColliderClass = typename Dim::ColliderClass;
    using BodyClass = typename Dim::BodyClass;
    using Vec = decltype(events.front().point);
    struct Contact {
        ContactEventType type;
        Ref<ColliderClass> a, b;
        Ref<BodyClass> bodyA, bodyB;
        Vec point, normal;  // normal from b towards a
    };
    // Taken before any callback runs, while every collider named is alive.
    // Contacts come nearly every step: the list keeps its memory between
    // steps (a step run from inside a callback would make its own).
    thread_local std::vector<Contact> kept;
    thread_local bool keptInUse = false;
    if (events.empty()) {
        if (!keptInUse && kept.capacity() < room) kept.reserve(room);
        return;
    }
    std::vector<Contact> own;
    struct InUse {
        bool on;
        ~InUse() {
            if (on) {
                kept.clear();
                keptInUse = false;
            }
        }
    } inUse{!keptInUse};
    std::vector<Contact>& list = inUse.on ? kept : own;
    keptInUse = true;
    list.clear();
    list.reserve(std::max<size_t>(events.size(), 64));
    for (const auto& e : events) {
        auto* a = reinterpret_cast<ColliderClass*>(static_cast<uintptr_t>(e.userA));
        auto* b = reinterpret_cast<ColliderClass*>(static_cast<uintptr_t>(e.userB));
        if (!a || !b || !a->IsAlive() || !b->IsAlive()) continue;
        list.push_back({e.type, Ref<ColliderClass>(a), Ref<ColliderClass>(b), a->attached_, b->attached_, e.point,
                        e.normal});
    }

    for (const Contact& c : list) {
        bool enter = c.type == ContactEventType::CollisionBegin || c.type == ContactEventType::TriggerBegin;
        bool trigger = c.type == ContactEventType::TriggerBegin || c.type == ContactEventType::TriggerEnd;
        for (int side = 0; side < 2; ++side) {
            ColliderClass* self = side == 0 ? c.a.get() : c.b.get();
            ColliderClass* other = side == 0 ? c.b.get() : c.a.get();
            if (!self || !other) break;
            BodyClass* selfBody = (side == 0 ? c.bodyA : c.bodyB).get();
            BodyClass* otherBody = (side == 0 ? c.bodyB : c.bodyA).get();
            typename Dim::CollisionClass col(self, other, otherBody, c.point, side == 0 ? c.normal : c.normal * -1.0f,
                                             enter ? 1 : 0);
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
                    ScopedClock clock(measuring_ ? &ticks_.callbacks : nullptr);
                    if (trigger) {
                        if (enter)
                            GuardCallback(comp, Dim::kTriggerEnter, [&] { Dim::TriggerEnter(*comp, *other); });
                        else
                            GuardCallback(comp, Dim::kTriggerExit, [&] { Dim::TriggerExit(*comp, *other); });
                    } else {
                        if (enter)
                            GuardCallback(comp, Dim::kCollisionEnter, [&] { Dim::CollisionEnter(*comp, col); });
                        else
                            GuardCallback(comp, Dim::kCollisionExit, [&] { Dim::CollisionExit(*comp, col); });
                    }
                }
            }
        }
    }
}

void PhysicsModule::MeasureSteps(bool on) {
    measuring_ = on;
    ticks_ = {};
    measuredSince_ = std::chrono::steady_clock::now();
    measuredSinceTicks_ = engine::StepTicks();
    world_.MeasureLibraryStep(on ? &ticks_.library : nullptr);
    world2d_.MeasureLibraryStep(on ? &ticks_.library : nullptr);
}

PhysicsModule::StepTimes PhysicsModule::stepTimes() const {
    // The ticks' rate over the whole measurement, against steady_clock.
    const uint64_t ticks = engine::StepTicks() - measuredSinceTicks_;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - measuredSince_).count();
    const double perTick = ticks > 0 ? wall / static_cast<double>(ticks) : 0;
    StepTimes t;
    t.steps = ticks_.steps;
    t.total = static_cast<double>(ticks_.total) * perTick;
    t.library = static_cast<double>(ticks_.library) * perTick;
    t.callbacks = static_cast<double>(ticks_.callbacks) * perTick;
    return t;
}

void PhysicsModule::PhysicsStep(float dt) {
    ScopedClock clock(measuring_ ? &ticks_.total : nullptr);
    ticks_.steps += measuring_;
    stepDt_ = dt;
    Sync(true);
    world_.Step(dt);
    world2d_.Step(dt);
    Pull();
    if (!versionIndices_[3]->empty()) Pull2D();
    Deliver<Contacts3D>(world_.Events());
    Deliver<Contacts2D>(world2d_.Events());
}

void PhysicsModule::Forget(Rigidbody* rb) {
    // Colliders on it lose their shapes with it; they find their new owner at the next sync.
    world_.RemoveBody(rb->body_);
    rb->body_ = {};
    rb->module_ = nullptr;
    ++ownersEpoch_;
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
