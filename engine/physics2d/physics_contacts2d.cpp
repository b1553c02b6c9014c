// 2D contact tracking: the touching shape pairs after each step, handed to
// the shared diff (contact_diff.h).
#include "engine/physics2d/internal/box2d_world.h"

namespace engine {

namespace {
// The returned lambda holds `shapes` by reference, so it must not outlive the pool. TrackContacts
// and ForgetPairs share it, so the events of a step and those of a removal are built the same way.
auto EventMaker2D(const SlotPool<Shape2DRec, Shape2DHandle>& shapes) {
    return [&shapes](const Pair2D& p, bool begin) { return MakeContactEvent<Contact2DEvent>(p, begin, shapes); };
}
}  // namespace

void PhysicsWorld2D::Impl::TrackContacts() {
    std::vector<Pair2D>& current = contacts.BeginStep();
    // Box2D also lists pairs whose bounds merely overlap, hence the IsTouching test.
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
        if (!c->IsTouching() || !c->IsEnabled()) continue;
        b2Fixture* fa = c->GetFixtureA();
        b2Fixture* fb = c->GetFixtureB();
        // MakeFixture stores slot + 1, so 1 here means slot 0.
        uint32_t sa = static_cast<uint32_t>(fa->GetUserData().pointer - 1);
        uint32_t sb = static_cast<uint32_t>(fb->GetUserData().pointer - 1);
        const Shape2DRec* ra = shapes.At(sa);
        const Shape2DRec* rb = shapes.At(sb);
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
            // Two points at (0,0) and (2,0) give (1,0).
            p.point = n > 0 ? FromB2(sum) * (1.0f / static_cast<float>(n)) : FromB2(fa->GetBody()->GetPosition());
            normal = FromB2(wm.normal);
        } else {
            // Sensors get no manifold: use the middle of the bounds' overlap.
            const b2AABB& x = fa->GetAABB(c->GetChildIndexA());
            const b2AABB& y = fb->GetAABB(c->GetChildIndexB());
            b2Vec2 lo = b2Max(x.lowerBound, y.lowerBound), hi = b2Min(x.upperBound, y.upperBound);
            p.point = FromB2(0.5f * (lo + hi));
            b2Vec2 d = fb->GetBody()->GetWorldCenter() - fa->GetBody()->GetWorldCenter();
            // Normalize returns the old length, 0 for coinciding centres, where up stands in.
            normal = d.Normalize() > 0 ? FromB2(d) : Vec2{0, 1};
        }
        // Ordering by serial makes the pair's key independent of which fixture Box2D calls A. In
        // both branches p.normal points from p.b towards p.a: with serials A=7 and B=3, p.a is B's
        // shape and the A-to-B normal is kept.
        if (ra->serial < rb->serial) {
            p.lo = ra->serial, p.hi = rb->serial;
            p.a = shapes.HandleAt(sa), p.b = shapes.HandleAt(sb);
            p.normal = normal * -1.0f;
        } else {
            p.lo = rb->serial, p.hi = ra->serial;
            p.a = shapes.HandleAt(sb), p.b = shapes.HandleAt(sa);
            p.normal = normal;
        }
        current.push_back(p);
    }
    contacts.Commit([](const Pair2D& x, const Pair2D& y) { return x.KeyLess(y); }, EventMaker2D(shapes));
}

// Must run while the shape is still in the pool, since the end events are built from it.
void PhysicsWorld2D::Impl::ForgetPairs(uint64_t serial, bool report) {
    contacts.Forget(serial, report, EventMaker2D(shapes));
}

}  // namespace engine
