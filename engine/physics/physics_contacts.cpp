// Contact tracking: after each step, the set of touching shape pairs is read
// from the library's contact manifolds and compared with the previous step's.
//
// Pairs are keyed by the shapes' creation serials, so the events come out in
// the same order for the same inputs whatever order the library keeps its
// manifolds in, and a body rebuilt in the library (shape resized, switched on
// again) keeps its contacts without spurious end/begin events.
#include <algorithm>

#include "engine/physics/internal/bullet_world.h"

namespace engine {

void PhysicsWorld::Impl::ForgetPairs(uint64_t serial, bool report) {
    auto involved = [serial](const PairState& p) { return p.lo == serial || p.hi == serial; };
    if (report)
        for (const PairState& p : pairs)
            if (involved(p)) pendingEnds.push_back({p, MakeEvent(p, false)});
    std::erase_if(pairs, involved);
    if (!report) std::erase_if(pendingEnds, [&](const PendingEnd& e) { return involved(e.pair); });
}

uint32_t PhysicsWorld::Impl::ShapeOf(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex2() >= 0) return static_cast<uint32_t>(o->getUserIndex2());  // a trigger object
    const BodyRec* b = bodies.At(static_cast<uint32_t>(o->getUserIndex()));
    if (!b) return kNoSlot;
    if (b->single != kNoSlot) return b->single;
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->children.size()) return b->children[childIndex];
    return kNoSlot;
}

// Persistent contact points suit the solver but not overlap tests: a point
// from an earlier step can survive, ever deeper, while a trigger slides
// through and out of a resting shape. Triggers start each step from fresh
// points (their objects never sleep, so every pair of theirs is re-tested).
void PhysicsWorld::Impl::ForgetTriggerPoints() {
    if (triggerObjects == 0) return;
    int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
        if (man->getBody0()->getUserIndex2() >= 0 || man->getBody1()->getUserIndex2() >= 0) man->clearManifold();
    }
}

void PhysicsWorld::Impl::TrackContacts() {
    current.clear();
    int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
        int n = man->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* o0 = man->getBody0();
        const btCollisionObject* o1 = man->getBody1();
        int lastI0 = -2, lastI1 = -2;
        PairState* open = nullptr;  // the pair the previous point went to
        for (int p = 0; p < n; ++p) {
            const btManifoldPoint& pt = man->getContactPoint(p);
            float d = pt.getDistance();
            if (d >= kContactOffset) continue;
            if (open && pt.m_index0 == lastI0 && pt.m_index1 == lastI1) {
                if (d < open->distance) {
                    open->distance = d;
                    open->point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                    Vec3 nb = FromBt(pt.m_normalWorldOnB);
                    open->normal = open->a.index == ShapeOf(o0, pt.m_index0) ? nb : -nb;
                }
                continue;
            }
            uint32_t s0 = ShapeOf(o0, pt.m_index0), s1 = ShapeOf(o1, pt.m_index1);
            const ShapeRec* r0 = s0 == kNoSlot ? nullptr : shapes.At(s0);
            const ShapeRec* r1 = s1 == kNoSlot ? nullptr : shapes.At(s1);
            if (!r0 || !r1) continue;
            PairState ps;
            ps.trigger = r0->desc.trigger || r1->desc.trigger;
            // The library reports the normal on B pointing at A; ours points from b to a.
            Vec3 nb = FromBt(pt.m_normalWorldOnB);
            if (r0->serial < r1->serial) {
                ps.lo = r0->serial, ps.hi = r1->serial;
                ps.a = shapes.HandleAt(s0), ps.b = shapes.HandleAt(s1);
                ps.normal = nb;
            } else {
                ps.lo = r1->serial, ps.hi = r0->serial;
                ps.a = shapes.HandleAt(s1), ps.b = shapes.HandleAt(s0);
                ps.normal = -nb;
            }
            ps.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            ps.distance = d;
            current.push_back(ps);
            open = &current.back();
            lastI0 = pt.m_index0;
            lastI1 = pt.m_index1;
        }
    }

    // Sort by key, deepest first within a key, then keep one per pair.
    std::sort(current.begin(), current.end(), [](const PairState& x, const PairState& y) {
        if (!x.SameKey(y)) return x.KeyLess(y);
        return x.distance < y.distance;
    });
    current.erase(std::unique(current.begin(), current.end(),
                              [](const PairState& x, const PairState& y) { return x.SameKey(y); }),
                  current.end());

    events.clear();
    begins.clear();
    ends.clear();
    size_t i = 0, j = 0;
    while (i < pairs.size() || j < current.size()) {
        if (j == current.size() || (i < pairs.size() && pairs[i].KeyLess(current[j]))) {
            ends.push_back({pairs[i], MakeEvent(pairs[i], false)});
            ++i;
        } else if (i == pairs.size() || current[j].KeyLess(pairs[i])) {
            begins.push_back(MakeEvent(current[j++], true));
        } else {
            ++i, ++j;
        }
    }
    if (!pendingEnds.empty()) {
        ends.insert(ends.end(), pendingEnds.begin(), pendingEnds.end());
        pendingEnds.clear();
        std::stable_sort(ends.begin(), ends.end(),
                         [](const PendingEnd& x, const PendingEnd& y) { return x.pair.KeyLess(y.pair); });
    }
    for (const PendingEnd& e : ends) events.push_back(e.event);
    events.insert(events.end(), begins.begin(), begins.end());
    pairs.swap(current);
}

ContactEvent PhysicsWorld::Impl::MakeEvent(const PairState& p, bool begin) const {
    ContactEvent e;
    e.type = p.trigger ? (begin ? ContactEventType::TriggerBegin : ContactEventType::TriggerEnd)
                       : (begin ? ContactEventType::CollisionBegin : ContactEventType::CollisionEnd);
    e.a = p.a;
    e.b = p.b;
    const ShapeRec& ra = *shapes.Get(p.a);
    const ShapeRec& rb = *shapes.Get(p.b);
    e.bodyA = ra.body;
    e.bodyB = rb.body;
    e.userA = ra.desc.user;
    e.userB = rb.desc.user;
    e.point = p.point;
    e.normal = p.normal;
    return e;
}

}  // namespace engine
