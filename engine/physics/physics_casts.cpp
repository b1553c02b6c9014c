// Ray and line casts: the library's ray test, filtered per shape by layer,
// trigger flag and (for wheels) the caster's own body.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>

#include "engine/physics/internal/bullet_world.h"

namespace engine {
namespace {

// Finds the nearest shape along a ray. Linecast reduces to Raycast, which builds an end point and
// calls Impl::Cast; there the library asks needsCollision about each candidate object and passes
// the hits on the accepted ones to addSingleResult. That callback keeps the nearest hit in best as
// a shape slot and a fraction of the ray, which Raycast turns into handles, a distance and a
// point. Broadphase bounds must be current before the ray test, which boundsStale tracks.
struct NearestHit : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& w;
    uint32_t layerMask;
    bool hitTriggers;
    uint32_t excludeBody;
    RawHit best;

    NearestHit(const PhysicsWorld::Impl& world, uint32_t mask, bool triggers, uint32_t exclude)
        : w(world), layerMask(mask), hitTriggers(triggers), excludeBody(exclude) {
        // GJK casts hit round shapes exactly; the default sub-simplex one is off by millimetres.
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Raycast passes kNoSlot as the excluded body, so it leaves out no body.
        if (static_cast<uint32_t>(o->getUserIndex()) == excludeBody) return false;
        // A user index 2 of zero or more marks a trigger object and is the slot of its single
        // shape, so the layer can be settled here.
        if (o->getUserIndex2() >= 0) {
            if (!hitTriggers) return false;
            const ShapeRec* s = w.shapes.At(static_cast<uint32_t>(o->getUserIndex2()));
            return s && (layerMask & (1u << (s->desc.layer & 31)));
        }
        // A coarse test for the whole body: with solidLayers 0b1001 and mask 0b1000 it passes, and
        // addSingleResult then turns down a child on layer 0.
        const BodyRec* b = w.bodies.At(static_cast<uint32_t>(o->getUserIndex()));
        return b && (b->solidLayers & layerMask);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Compound children report their index in the triangle slot.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        uint32_t slot = w.ShapeOf(r.m_collisionObject, child);
        const ShapeRec* s = slot == kNoSlot ? nullptr : w.shapes.At(slot);
        // Returning the unchanged fraction leaves the ray at its length, so a filtered shape does
        // not hide what lies behind it.
        if (!s || !(layerMask & (1u << (s->desc.layer & 31)))) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        // Later hits must be nearer than this: after 0.5, a hit at 0.3 replaces it and one at 0.4
        // is then dropped.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best.object = r.m_collisionObject;
        best.shape = slot;
        best.fraction = r.m_hitFraction;
        best.normal = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

}  // namespace

bool PhysicsWorld::Impl::Cast(const btVector3& from, const btVector3& to, uint32_t layerMask, bool hitTriggers,
                              uint32_t excludeBody, RawHit* hit) const {
    if (boundsStale) {
        // Bodies moved by the last step still have their old bounds in the broadphase.
        const_cast<KeptWorld&>(world).updateAabbs();
        // Later casts reuse the refreshed bounds until the flag is set again.
        boundsStale = false;
    }
    NearestHit cb(*this, layerMask, hitTriggers, excludeBody);
    world.rayTest(from, to, cb);
    if (!cb.best.object) return false;
    *hit = cb.best;
    hit->normal.safeNormalize();
    return true;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, bool hitTriggers,
                           CastHit* hit) const {
    Vec3 dir = direction.Normalized();
    // Written as a negation so that a NaN distance is refused along with zero and negative ones.
    if (dir.SqrLength() == 0 || !(maxDistance > 0)) return false;
    // An infinite distance would give an infinite end point. Clamped, the ray is 10000 m long and
    // a fraction of 0.0025 means 25 m.
    float len = std::min(maxDistance, kMaxCastDistance);
    Vec3 to = origin + dir * len;
    RawHit raw;
    if (!impl_->Cast(ToBt(origin), ToBt(to), layerMask, hitTriggers, kNoSlot, &raw)) return false;
    if (hit) {
        // No null check is needed, because addSingleResult accepts only slots that have a shape
        // record.
        const ShapeRec& s = *impl_->shapes.At(raw.shape);
        hit->distance = raw.fraction * len;
        hit->point = origin + dir * hit->distance;
        hit->normal = FromBt(raw.normal);
        hit->shape = impl_->shapes.HandleAt(raw.shape);
        hit->body = s.body;
        hit->shapeUser = s.desc.user;
        hit->bodyUser = impl_->bodies.Get(s.body)->desc.user;
    }
    return true;
}

bool PhysicsWorld::Linecast(Vec3 from, Vec3 to, uint32_t layerMask, bool hitTriggers, CastHit* hit) const {
    Vec3 d = to - from;
    float len = d.Length();
    // Also keeps the division below from dividing by zero. Segments longer than kMaxCastDistance
    // are cut by Raycast, so a 12 km line is tested over its first 10 km.
    if (len <= 0) return false;
    return Raycast(from, d / len, len, layerMask, hitTriggers, hit);
}

}  // namespace engine
