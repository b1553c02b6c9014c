// Physics2DModule: installation, the step and the delivery of 2D contact
// callbacks. Syncing the scene in and the write-back of simulated poses are
// in physics2d_sync.cpp.
#include "engine/physics2d/physics2d_module.h"

#include <memory>
#include <string>

#include "engine/core/scene_loader.h"
#include "engine/core/world.h"
#include "engine/physics/contact_delivery.h"
#include "engine/physics2d/physics2d.h"

namespace engine {
namespace {

void CheckBodyCount2D(const SceneContents& scene) {
    size_t bodies = 0;
    for (GameObject* g : scene.objects()) {
        if (!g->GetComponent<Rigidbody2D>() && !g->GetComponent<Collider2D>()) continue;
        if (++bodies > Physics2DModule::kMaxSceneBodies)
            scene.Fail(scene.PathOf(g), "more than " + std::to_string(Physics2DModule::kMaxSceneBodies) +
                                            " objects with a 2D collider or a Rigidbody2D in one scene; this is number " +
                                            std::to_string(bodies));
    }
}

const bool bodyCountCheck2DAdded = (SceneLoader::AddSceneCheck(&CheckBodyCount2D), true);

// The classes and callbacks of the 2D contacts (contact_delivery.h).
struct Contacts2D {
    using ColliderClass = Collider2D;
    using BodyClass = Rigidbody2D;
    using CollisionClass = Collision2D;
    using Event = Contact2DEvent;
    static constexpr const char* kCollisionEnter = "OnCollisionEnter2D";
    static constexpr const char* kCollisionExit = "OnCollisionExit2D";
    static constexpr const char* kTriggerEnter = "OnTriggerEnter2D";
    static constexpr const char* kTriggerExit = "OnTriggerExit2D";
    static Rigidbody2D* AttachedOf(const Collider2D& c) { return c.attachedRigidbody(); }
    static void CollisionEnter(Component& c, const Collision2D& col) { c.OnCollisionEnter2D(col); }
    static void CollisionExit(Component& c, const Collision2D& col) { c.OnCollisionExit2D(col); }
    static void TriggerEnter(Component& c, Collider2D& other) { c.OnTriggerEnter2D(other); }
    static void TriggerExit(Component& c, Collider2D& other) { c.OnTriggerExit2D(other); }
};

}  // namespace

Physics2DModule::~Physics2DModule() {
    // Components outliving the module must not call back into it.
    World& scene = engine().world();
    for (Rigidbody2D* c : scene.Components<Rigidbody2D>())
        if (c->module_ == this) c->module_ = nullptr;
    for (Collider2D* c : scene.Components<Collider2D>())
        if (c->module_ == this) c->module_ = nullptr;
}

Physics2DModule* Physics2DModule::Install(Engine& engine) {
    if (auto* m = engine.GetModule<Physics2DModule>()) return m;
    return static_cast<Physics2DModule*>(engine.AddModule(std::make_unique<Physics2DModule>(engine)));
}

Physics2DModule* Physics2DModule::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetModule<Physics2DModule>() : nullptr;
}

void Physics2DModule::ReserveStorage() {
    // The first contact of play finds its list made.
    DeliverContacts<Contacts2D>({}, nullptr, 64);
}

void Physics2DModule::PhysicsStep(float dt) {
    Sync(true);
    world_.Step(dt);
    Pull();
    DeliverContacts<Contacts2D>(world_.Events(), nullptr);
}

void Physics2DModule::Forget(Rigidbody2D* rb) {
    // Colliders on it lose their shapes with it; they find their new owner at the next sync.
    if (world_.RemoveBody(rb->body_)) ++ownersEpoch_;
    rb->body_ = {};
    rb->module_ = nullptr;
}

void Physics2DModule::Forget(Collider2D* c) {
    Unhook(c, ContactRemoval::Silent);
    c->module_ = nullptr;
}

}  // namespace engine
