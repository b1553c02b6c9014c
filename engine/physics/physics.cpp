// Scene queries and gravity on the current engine's physics, and Collision.
#include "engine/physics/physics.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

// Answers game-level queries by casting on the world of PhysicsModule::Current() and turning the
// raw hit back into components. A full query gets the module, returns false when there is none,
// syncs it with the scene, casts, and converts the hit with Fill. The overloads without a hit run
// the same path and discard the result. Gravity and the trigger setting are stored with the
// module, so they change when the current module does. Collision is separate: it holds the values
// of one contact and resolves its component references on each call.
bool HitsTriggers(const PhysicsModule& m, QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::UseGlobal ? m.queriesHitTriggers : q == QueryTriggerInteraction::Collide;
}

void Fill(const CastHit& h, RaycastHit& out) {
    out.point = h.point;
    out.normal = h.normal;
    out.distance = h.distance;
    out.collider = reinterpret_cast<Collider*>(static_cast<uintptr_t>(h.shapeUser));
    out.rigidbody = out.collider ? out.collider->attachedRigidbody() : nullptr;
}

}  // namespace

Transform* RaycastHit::transform() const {
    if (rigidbody) return rigidbody->transform();
    return collider ? collider->transform() : nullptr;
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
    PhysicsModule* m = PhysicsModule::Current();
    if (!m) return false;
    // This has to come before the cast, which sees only what the world holds: a collider woken
    // since the last sync would otherwise be missed.
    m->SyncIfChanged();
    CastHit h;
    if (!m->world().Raycast(origin, direction, maxDistance, layerMask, HitsTriggers(*m, triggers), &h)) return false;
    // Reached only on a hit, so after a miss the caller's hit keeps its earlier contents.
    Fill(h, hit);
    return true;
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Linecast(Vec3 from, Vec3 to, RaycastHit& hit, uint32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsModule* m = PhysicsModule::Current();
    if (!m) return false;
    m->SyncIfChanged();
    CastHit h;
    if (!m->world().Linecast(from, to, layerMask, HitsTriggers(*m, triggers), &h)) return false;
    Fill(h, hit);
    return true;
}

bool Physics::Linecast(Vec3 from, Vec3 to, uint32_t layerMask, QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Linecast(from, to, hit, layerMask, triggers);
}

Vec3 Physics::gravity() {
    PhysicsModule* m = PhysicsModule::Current();
    return m ? m->world().gravity() : Vec3{0, -9.81f, 0};
}

void Physics::SetGravity(Vec3 g) {
    if (PhysicsModule* m = PhysicsModule::Current()) m->world().SetGravity(g);
}

bool Physics::queriesHitTriggers() {
    PhysicsModule* m = PhysicsModule::Current();
    return m ? m->queriesHitTriggers : true;
}

void Physics::SetQueriesHitTriggers(bool hit) {
    if (PhysicsModule* m = PhysicsModule::Current()) m->queriesHitTriggers = hit;
}

Collision::Collision(Collider* self, Collider* other, Rigidbody* otherBody, Vec3 point, Vec3 normal,
                     int contactCount)
    : self_(self), collider_(other), rigidbody_(otherBody), point_(point), normal_(normal),
      contactCount_(contactCount) {}

GameObject* Collision::gameObject() const {
    // The body wins over the collider, so a collider on a child object reports the object that
    // carries the rigidbody. The result is null when neither reference resolves.
    if (Rigidbody* rb = rigidbody_.get()) return rb->gameObject();
    Collider* c = collider_.get();
    return c ? c->gameObject() : nullptr;
}

Transform* Collision::transform() const {
    GameObject* g = gameObject();
    return g ? g->transform() : nullptr;
}

// The index is ignored: each call returns the one stored point, whatever contactCount_ says.
ContactPoint Collision::GetContact(int) const { return {point_, normal_, self_.get(), collider_.get()}; }

}  // namespace engine
