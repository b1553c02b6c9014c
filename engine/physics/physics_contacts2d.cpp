// 2D contact tracking: the touching fixture pairs after each step, keyed by
// creation serials, compared with the previous step's (as in 3D).
#include <algorithm>

#include "engine/physics/internal/box2d_world.h"

namespace engine {

// Turns Box2D's contact list into begin and end events by comparing this step's touching pairs
// with those of the step before. Each pair is keyed by its two creation serials, lower first; the
// sorted list current is merged against pairs and then takes its place. Between steps ForgetPairs
// takes the pairs of one serial out of pairs and can queue their ends in pendingEnds, which the
// next TrackContacts reports with its own.
void PhysicsWorld2D::Impl::TrackContacts() {
    current.clear();
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
        // Box2D lists a contact as soon as two bounding boxes overlap, so being in the list does
        // not mean touching.
        if (!c->IsTouching() || !c->IsEnabled()) continue;
        b2Fixture* fa = c->GetFixtureA();
        b2Fixture* fb = c->GetFixtureB();
        // The user data holds the slot plus one: a stored 5 is slot 4.
        uint32_t sa = static_cast<uint32_t>(fa->GetUserData().pointer - 1);
        uint32_t sb = static_cast<uint32_t>(fb->GetUserData().pointer - 1);
        const FixtureRec* ra = fixtures.At(sa);
        const FixtureRec* rb = fixtures.At(sb);
        if (!ra || !rb) continue;
        Pair2D p;
        p.trigger = fa->IsSensor() || fb->IsSensor();
        Vec2 normal;  // from A to B, Box2D's convention
        if (!p.trigger) {
            b2WorldManifold wm;
            c->GetWorldManifold(&wm);
            int n = c->GetManifold()->pointCount;
            b2Vec2 sum(0, 0);
            for (int i = 0; i < n; ++i) sum += wm.points[i];
            // The mean of the manifold points: (0,0) and (2,0) give (1,0). Without points, the
            // position of A's body stands in.
            p.point = n > 0 ? FromB2(sum) * (1.0f / static_cast<float>(n)) : FromB2(fa->GetBody()->GetPosition());
            normal = FromB2(wm.normal);
        } else {
            // Sensors get no manifold: use the middle of the bounds' overlap.
            const b2AABB& x = fa->GetAABB(c->GetChildIndexA());
            const b2AABB& y = fb->GetAABB(c->GetChildIndexB());
            // On one axis, bounds 0..4 and 3..6 overlap from 3 to 4, which puts the point at 3.5.
            b2Vec2 lo = b2Max(x.lowerBound, y.lowerBound), hi = b2Min(x.upperBound, y.upperBound);
            p.point = FromB2(0.5f * (lo + hi));
            b2Vec2 d = fb->GetBody()->GetWorldCenter() - fa->GetBody()->GetWorldCenter();
            // Normalize scales d in place and returns its old length, so d is a unit vector by the
            // time it is converted. Coinciding centres have no direction and get straight up.
            normal = d.Normalize() > 0 ? FromB2(d) : Vec2{0, 1};
        }
        // Ordering by serial gives a pair the same key whichever way round Box2D lists it. The
        // event normal points from b to a, so it is flipped when A becomes a.
        if (ra->serial < rb->serial) {
            p.lo = ra->serial, p.hi = rb->serial;
            p.a = fixtures.HandleAt(sa), p.b = fixtures.HandleAt(sb);
            p.normal = normal * -1.0f;
        } else {
            p.lo = rb->serial, p.hi = ra->serial;
            p.a = fixtures.HandleAt(sb), p.b = fixtures.HandleAt(sa);
            p.normal = normal;
        }
        current.push_back(p);
    }
    // Both unique and the merge below need sorted input. A fixture with several children, such as
    // a chain, can yield several contacts for one pair, of which one is kept.
    std::sort(current.begin(), current.end(), [](const Pair2D& x, const Pair2D& y) { return x.KeyLess(y); });
    current.erase(std::unique(current.begin(), current.end(),
                              [](const Pair2D& x, const Pair2D& y) { return x.SameKey(y); }),
                  current.end());

    events.clear();
    begins.clear();
    ends.clear();
    // With pairs {1-2, 3-4} and current {3-4, 5-6}, 1-2 ends, 3-4 reports nothing and 5-6 begins.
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
    // These events were built when their pairs were forgotten, so no fixture is looked up here.
    // Sorting again puts them in key order among this step's ends.
    if (!pendingEnds.empty()) {
        ends.insert(ends.end(), pendingEnds.begin(), pendingEnds.end());
        pendingEnds.clear();
        std::stable_sort(ends.begin(), ends.end(),
                         [](const PendingEnd& x, const PendingEnd& y) { return x.pair.KeyLess(y.pair); });
    }
    for (const PendingEnd& e : ends) events.push_back(e.event);
    events.insert(events.end(), begins.begin(), begins.end());
    // Pairs that go on also take over their newest point and normal, which a later end event will
    // report.
    pairs.swap(current);
}

Contact2DEvent PhysicsWorld2D::Impl::MakeEvent(const Pair2D& p, bool begin) const {
    Contact2DEvent e;
    e.type = p.trigger ? (begin ? ContactEventType::TriggerBegin : ContactEventType::TriggerEnd)
                       : (begin ? ContactEventType::CollisionBegin : ContactEventType::CollisionEnd);
    e.a = p.a;
    e.b = p.b;
    // Both handles must still resolve, so a fixture's pairs have to be forgotten before its record
    // goes.
    const FixtureRec& ra = *fixtures.Get(p.a);
    const FixtureRec& rb = *fixtures.Get(p.b);
    e.bodyA = ra.body;
    e.bodyB = rb.body;
    e.userA = ra.desc.user;
    e.userB = rb.desc.user;
    e.point = p.point;
    e.normal = p.normal;
    return e;
}

void PhysicsWorld2D::Impl::ForgetPairs(uint64_t serial, bool report) {
    auto involved = [serial](const Pair2D& p) { return p.lo == serial || p.hi == serial; };
    if (report)
        for (const Pair2D& p : pairs)
            if (involved(p)) pendingEnds.push_back({p, MakeEvent(p, false)});
    // Erased even when reported, or the next comparison would end the pair a second time.
    std::erase_if(pairs, involved);
    // A silent removal also cancels ends already queued: if 1 was forgotten with a report and 2
    // then silently, the end of 1-2 is dropped.
    if (!report) std::erase_if(pendingEnds, [&](const PendingEnd& e) { return involved(e.pair); });
}

}  // namespace engine
