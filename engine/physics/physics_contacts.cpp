// 3D contact tracking: after each step, the touching shape pairs are read
// from the library's contact manifolds and handed to the shared diff
// (contact_diff.h).
#include "engine/physics/internal/bullet_world.h"

namespace engine {

namespace {
auto EventMaker(const PhysicsPool<ShapeRec, ShapeTag>& shapes) {
    return [&shapes](const PairState& p, bool begin) { return MakeContactEvent<ContactEvent>(p, begin, shapes); };
}
}  // namespace

void PhysicsWorld::Impl::ForgetPairs(uint64_t serial, bool report) {
    contacts.Forget(serial, report, EventMaker(shapes));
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
    std::vector<PairState>& current = contacts.BeginStep();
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

    // Within a pair, the deepest point is the one kept.
    contacts.Commit(
        [](const PairState& x, const PairState& y) {
            if (!x.SameKey(y)) return x.KeyLess(y);
            return x.distance < y.distance;
        },
        EventMaker(shapes));
}

}  // namespace engine
