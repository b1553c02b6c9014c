// PhysicsModule: the step, the write-back of simulated poses and the delivery
// of contact callbacks. Syncing the scene in is in physics_sync.cpp.
#include "engine/physics/physics_module.h"

#include <string>

#include "engine/core/component_index.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/contact_delivery.h"
#include "engine/physics/internal/scoped_clock.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

ENGINE_MODULE(PhysicsModule);

namespace {

void CheckBodyCount(const SceneContents& scene) {
    size_t bodies = 0;
    for (GameObject* g : scene.objects()) {
        if (!g->GetComponent<Rigidbody>() && !g->GetComponent<Collider>()) continue;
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
        const TypeInfo* types[] = {&Rigidbody::StaticType(), &Collider::StaticType(), &WheelCollider::StaticType()};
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
    // Most scenes have no wheels: their pass would only walk an empty list
    // (the index SceneVersion just found).
    if (!versionIndices_[2]->empty()) SyncWheels();
    SyncImplicitBodies(poses);
    SyncCentersOfMass();
    if (poses) {
        // Bodies that came or turned dynamic may be near a parked group.
        if (world_.LiveVersion() != live) WakeGroups();
        ParkGroups();
        if (listsStale_) RebuildActiveLists();
    }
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

// The classes and callbacks of the 3D contacts (contact_delivery.h).
struct Contacts3D {
    using ColliderClass = Collider;
    using BodyClass = Rigidbody;
    using CollisionClass = Collision;
    using Event = ContactEvent;
    static constexpr const char* kCollisionEnter = "OnCollisionEnter";
    static constexpr const char* kCollisionExit = "OnCollisionExit";
    static constexpr const char* kTriggerEnter = "OnTriggerEnter";
    static constexpr const char* kTriggerExit = "OnTriggerExit";
    static Rigidbody* AttachedOf(const Collider& c) { return c.attachedRigidbody(); }
    static void CollisionEnter(Component& c, const Collision& col) { c.OnCollisionEnter(col); }
    static void CollisionExit(Component& c, const Collision& col) { c.OnCollisionExit(col); }
    static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static void TriggerExit(Component& c, Collider& other) { c.OnTriggerExit(other); }
};

}  // namespace

void PhysicsModule::ReserveDelivery() { DeliverContacts<Contacts3D>({}, nullptr, 64); }

void PhysicsModule::MeasureSteps(bool on) {
    measuring_ = on;
    ticks_ = {};
    measuredSince_ = std::chrono::steady_clock::now();
    measuredSinceTicks_ = engine::StepTicks();
    world_.MeasureLibraryStep(on ? &ticks_.library : nullptr);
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
    Pull();
    DeliverContacts<Contacts3D>(world_.Events(), measuring_ ? &ticks_.callbacks : nullptr);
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
