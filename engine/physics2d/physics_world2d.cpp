// PhysicsWorld2D on Box2D: bodies, shapes and stepping. Contact tracking is
// in physics_contacts2d.cpp.
#include <algorithm>
#include <cmath>

#include "engine/physics2d/internal/box2d_world.h"

namespace engine {
namespace {

// Half of the shortest side, so a box is at least 0.01 on each side; MakeFixture also uses it as
// the smallest circle radius.
constexpr float kMinHalfExtent = 0.005f;  // Box2D needs polygons with some area

b2BodyType ToB2(BodyType t) {
    switch (t) {
        case BodyType::Dynamic: return b2_dynamicBody;
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: return b2_staticBody;
    }
    return b2_staticBody;
}

// Box sides get the same floor as in MakeFixture, so the area matches the polygon built: a size of
// (0, 2) counts as 0.01 x 2 = 0.02.
float Area(const Shape2DDesc& d) {
    if (d.type == Shape2DType::Circle) return kPi * d.radius * d.radius;
    return std::max(d.size.x, 2 * kMinHalfExtent) * std::max(d.size.y, 2 * kMinHalfExtent);
}

}  // namespace

// Spreads the body's mass over its solid fixtures by area, with one density for all of them. A
// mass of 6 on boxes of 1x1 and 1x2 gives area 3 and density 2, so they weigh 2 and 4. Run it
// again whenever the body's type, mass or set of shapes changes.
void PhysicsWorld2D::Impl::UpdateMass(Body2DRec& b) {
    if (b.desc.type != BodyType::Dynamic) {
        b.body->ResetMassData();
        return;
    }
    float area = 0;
    for (uint32_t f : b.shapes) {
        const Shape2DRec& r = *shapes.At(f);
        if (r.fixture && !r.desc.trigger) area += Area(r.desc);
    }
    // The floor keeps the mass positive even when the description, which AddBody stores unchecked,
    // asks for zero or less.
    float density = area > 0 ? std::max(b.desc.mass, 1e-6f) / area : 0;
    for (uint32_t f : b.shapes) {
        Shape2DRec& r = *shapes.At(f);
        if (r.fixture) r.fixture->SetDensity(r.desc.trigger ? 0 : density);
    }
    // SetDensity alone leaves the body's mass as it was; this call sums the fixtures again.
    b.body->ResetMassData();
    // A body fresh from AddBody also lands here, having no shapes yet. With zero inertia, contacts
    // cannot make it spin.
    if (area <= 0) {
        // Only triggers: keep the mass asked for, as a point.
        b2MassData md{std::max(b.desc.mass, 1e-6f), b2Vec2(0, 0), 0};
        b.body->SetMassData(&md);
    }
}

// Expects a live slot whose body is valid and whose old fixture, if it had one, was already
// dropped. Callers follow it with UpdateMass, which sets the real density.
void PhysicsWorld2D::Impl::MakeFixture(uint32_t slot) {
    Shape2DRec& r = *shapes.At(slot);
    Body2DRec& b = *bodies.Get(r.body);
    const Shape2DDesc& d = r.desc;
    // These can live on the stack because CreateFixture clones the shape it is given.
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (d.type == Shape2DType::Circle) {
        circle.m_p = ToB2(d.center);
        circle.m_radius = std::max(d.radius, kMinHalfExtent);
        def.shape = &circle;
    } else {
        box.SetAsBox(std::max(d.size.x * 0.5f, kMinHalfExtent), std::max(d.size.y * 0.5f, kMinHalfExtent),
                     ToB2(d.center), d.angleDegrees * kDeg2Rad);
        def.shape = &box;
    }
    def.isSensor = d.trigger;
    def.friction = d.friction;
    def.restitution = d.restitution;
    // With zero density CreateFixture does not work out the body's mass, which is left to
    // UpdateMass.
    def.density = 0;
    // Offset by one so that slot 0 differs from Box2D's default of 0; TrackContacts takes the one
    // off again.
    def.userData.pointer = slot + 1;
    r.fixture = b.body->CreateFixture(&def);
}

// Does nothing for a disabled shape, which has no fixture. Tracked pairs are left alone: they go
// by serial, so a shape rebuilt by UpdateShape or MoveShape keeps its pair keys if it still
// touches at the next step.
void PhysicsWorld2D::Impl::DropFixture(Shape2DRec& r) {
    if (!r.fixture) return;
    r.fixture->GetBody()->DestroyFixture(r.fixture);
    r.fixture = nullptr;
}

void PhysicsWorld2D::Impl::WakeAround(const b2AABB& box) {
    struct Waker : b2QueryCallback {
        bool ReportFixture(b2Fixture* f) override {
            if (f->GetBody()->GetType() == b2_dynamicBody) f->GetBody()->SetAwake(true);
            // True tells Box2D to go on to the next fixture.
            return true;
        }
    } waker;
    world.QueryAABB(&waker, box);
}

// Starts from the body's position, so a body without fixtures gives a single point. Child 0 is
// enough because circles and boxes have just one child.
b2AABB PhysicsWorld2D::Impl::BodyBounds(const Body2DRec& b) const {
    b2AABB box;
    box.lowerBound = box.upperBound = b.body->GetPosition();
    for (const b2Fixture* f = b.body->GetFixtureList(); f; f = f->GetNext()) box.Combine(f->GetAABB(0));
    return box;
}

PhysicsWorld2D::PhysicsWorld2D() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;  // b2World frees its bodies

void PhysicsWorld2D::SetGravity(Vec2 g) {
    impl_->world.SetGravity(ToB2(g));
    // A sleeping body is not integrated and would hang where it is under the new gravity.
    for (b2Body* b = impl_->world.GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
}
Vec2 PhysicsWorld2D::gravity() const { return FromB2(impl_->world.GetGravity()); }

Body2DHandle PhysicsWorld2D::AddBody(const Body2DDesc& desc) {
    Body2DRec rec;
    rec.desc = desc;
    b2BodyDef def;
    def.type = ToB2(desc.type);
    def.position = ToB2(desc.position);
    def.angle = desc.angleDegrees * kDeg2Rad;
    def.gravityScale = desc.gravityScale;
    def.linearDamping = desc.linearDamping;
    def.angularDamping = desc.angularDamping;
    def.fixedRotation = desc.fixedRotation;
    rec.body = impl_->world.CreateBody(&def);
    Body2DHandle h = impl_->bodies.Add(std::move(rec));
    // Box2D's body definition has no mass, so it is set here, once the record is in the pool.
    impl_->UpdateMass(*impl_->bodies.Get(h));
    return h;
}

// Takes the body's shapes along, so their handles go stale too. All pairs are forgotten first,
// while the records that the end events need are still there. Returns false for a handle that is
// already gone, which lets callers count real removals.
bool PhysicsWorld2D::RemoveBody(Body2DHandle h, ContactRemoval how) {
    Body2DRec* b = impl_->bodies.Find(h);
    if (!b) return false;
    for (uint32_t f : b->shapes)
        impl_->ForgetPairs(impl_->shapes.At(f)->serial, how == ContactRemoval::ReportEnds);
    for (uint32_t f : b->shapes) impl_->shapes.Remove(impl_->shapes.HandleAt(f));
    impl_->world.DestroyBody(b->body);
    impl_->bodies.Remove(h);
    return true;
}

bool PhysicsWorld2D::IsValid(Body2DHandle h) const { return impl_->bodies.Contains(h); }

void PhysicsWorld2D::SetBodyType(Body2DHandle h, BodyType type) {
    Body2DRec* b = impl_->bodies.Get(h);
    if (!b || b->desc.type == type) return;
    b->desc.type = type;
    // A pending kinematic move is dropped; otherwise Step would still carry a body that is now
    // dynamic or static to the old target.
    b->hasTarget = false;
    b->body->SetType(ToB2(type));
    impl_->UpdateMass(*b);
}

BodyType PhysicsWorld2D::GetBodyType(Body2DHandle h) const {
    const Body2DRec* b = impl_->bodies.Get(h);
    return b ? b->desc.type : BodyType::Static;
}

// A kinematic body only notes the target, which the next Step reaches by velocity; a second call
// before that replaces it. Other bodies are moved at once.
void PhysicsWorld2D::SetBodyPose(Body2DHandle h, Vec2 position, float angleDegrees) {
    Body2DRec* b = impl_->bodies.Get(h);
    if (!b) return;
    if (b->desc.type == BodyType::Kinematic) {
        b->hasTarget = true;
        b->target = ToB2(position);
        b->targetAngle = angleDegrees * kDeg2Rad;
        return;
    }
    b2AABB before = impl_->BodyBounds(*b);
    b->body->SetTransform(ToB2(position), angleDegrees * kDeg2Rad);
    if (b->desc.type == BodyType::Dynamic) {
        b->body->SetAwake(true);
    } else {
        // Covers the old and the new place: a crate asleep on a floor that is moved away must wake
        // to fall, and so must one the floor now reaches.
        before.Combine(impl_->BodyBounds(*b));
        impl_->WakeAround(before);
    }
}

void PhysicsWorld2D::GetBodyPose(Body2DHandle h, Vec2* position, float* angleDegrees) const {
    const Body2DRec* b = impl_->bodies.Get(h);
    if (!b) return;
    // A pending target counts as the pose already, so a caller reads back what it last set.
    if (position) *position = FromB2(b->hasTarget ? b->target : b->body->GetPosition());
    if (angleDegrees) *angleDegrees = (b->hasTarget ? b->targetAngle : b->body->GetAngle()) * kRad2Deg;
}

void PhysicsWorld2D::SetMass(Body2DHandle h, float kg) {
    Body2DRec* b = impl_->bodies.Get(h);
    // Written this way round so that NaN is refused along with zero and negative masses.
    if (!b || !(kg > 0)) return;
    b->desc.mass = kg;
    impl_->UpdateMass(*b);
}

float PhysicsWorld2D::GetMass(Body2DHandle h) const {
    const Body2DRec* b = impl_->bodies.Get(h);
    return b ? b->desc.mass : 0;
}

void PhysicsWorld2D::SetGravityScale(Body2DHandle h, float scale) {
    Body2DRec* b = impl_->bodies.Get(h);
    if (!b) return;
    b->desc.gravityScale = scale;
    b->body->SetGravityScale(scale);
    // Asleep, the body would not feel the new scale.
    b->body->SetAwake(true);
}

void PhysicsWorld2D::SetDamping(Body2DHandle h, float linear, float angular) {
    Body2DRec* b = impl_->bodies.Get(h);
    if (!b) return;
    b->desc.linearDamping = linear;
    b->desc.angularDamping = angular;
    b->body->SetLinearDamping(linear);
    b->body->SetAngularDamping(angular);
}

void PhysicsWorld2D::SetFixedRotation(Body2DHandle h, bool fixed) {
    Body2DRec* b = impl_->bodies.Get(h);
    if (!b || b->desc.fixedRotation == fixed) return;
    b->desc.fixedRotation = fixed;
    b->body->SetFixedRotation(fixed);
}

void PhysicsWorld2D::SetVelocity(Body2DHandle h, Vec2 v) {
    if (Body2DRec* b = impl_->bodies.Get(h); b && b->desc.type != BodyType::Static) b->body->SetLinearVelocity(ToB2(v));
}
Vec2 PhysicsWorld2D::GetVelocity(Body2DHandle h) const {
    const Body2DRec* b = impl_->bodies.Get(h);
    return b ? FromB2(b->body->GetLinearVelocity()) : Vec2{};
}
void PhysicsWorld2D::SetAngularVelocity(Body2DHandle h, float degreesPerSecond) {
    if (Body2DRec* b = impl_->bodies.Get(h); b && b->desc.type != BodyType::Static)
        b->body->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}
float PhysicsWorld2D::GetAngularVelocity(Body2DHandle h) const {
    const Body2DRec* b = impl_->bodies.Get(h);
    return b ? b->body->GetAngularVelocity() * kRad2Deg : 0;
}

// For a mass of 2 and v = (3, 0), Force accelerates by 1.5, Acceleration by 3 (a force of 6),
// Impulse adds 1.5 to the velocity at once and VelocityChange adds 3. Bodies that are not dynamic
// ignore the call.
void PhysicsWorld2D::AddForce(Body2DHandle h, Vec2 v, ForceMode mode) {
    Body2DRec* b = impl_->bodies.Get(h);
    if (!b || b->desc.type != BodyType::Dynamic) return;
    b2Body& body = *b->body;
    switch (mode) {
        case ForceMode::Force: body.ApplyForceToCenter(ToB2(v), true); break;
        case ForceMode::Acceleration: body.ApplyForceToCenter(body.GetMass() * ToB2(v), true); break;
        case ForceMode::Impulse: body.ApplyLinearImpulseToCenter(ToB2(v), true); break;
        case ForceMode::VelocityChange:
            body.SetLinearVelocity(body.GetLinearVelocity() + ToB2(v));
            body.SetAwake(true);
            break;
    }
}

bool PhysicsWorld2D::IsAwake(Body2DHandle h) const {
    const Body2DRec* b = impl_->bodies.Get(h);
    return b && b->body->IsAwake();
}

// A disabled shape gets a record and a serial but no fixture, so it neither collides nor adds
// mass. Serials only count up, so unlike a slot index they tell an old shape from a later one.
Shape2DHandle PhysicsWorld2D::AddShape(Body2DHandle bh, const Shape2DDesc& desc) {
    Body2DRec* b = impl_->bodies.Get(bh);
    if (!b) return {};
    Shape2DRec rec;
    rec.desc = desc;
    rec.body = bh;
    rec.serial = impl_->nextSerial++;
    Shape2DHandle h = impl_->shapes.Add(rec);
    b->shapes.push_back(h.index);
    if (desc.enabled) impl_->MakeFixture(h.index);
    impl_->UpdateMass(*b);
    return h;
}

bool PhysicsWorld2D::RemoveShape(Shape2DHandle h, ContactRemoval how) {
    Shape2DRec* r = impl_->shapes.Find(h);
    if (!r) return false;
    impl_->ForgetPairs(r->serial, how == ContactRemoval::ReportEnds);
    impl_->DropFixture(*r);
    Body2DRec& b = *impl_->bodies.Get(r->body);
    // Must come before UpdateMass, which dereferences the record of each slot still listed.
    std::erase(b.shapes, h.index);
    impl_->shapes.Remove(h);
    impl_->UpdateMass(b);
    return true;
}

bool PhysicsWorld2D::IsValid(Shape2DHandle h) const { return impl_->shapes.Contains(h); }

// Keeps the shape's handle and serial, so its contact pairs can carry on across the move. Both
// bodies are woken and weighed again, since one lost a shape and the other gained it.
bool PhysicsWorld2D::MoveShape(Shape2DHandle h, Body2DHandle to, const Shape2DDesc& desc) {
    Shape2DRec* r = impl_->shapes.Get(h);
    Body2DRec* target = impl_->bodies.Get(to);
    if (!r || !target) return false;
    Body2DRec& old = *impl_->bodies.Get(r->body);
    impl_->DropFixture(*r);
    std::erase(old.shapes, h.index);
    old.body->SetAwake(true);
    impl_->UpdateMass(old);
    r->body = to;
    r->desc = desc;
    target->shapes.push_back(h.index);
    if (desc.enabled) impl_->MakeFixture(h.index);
    target->body->SetAwake(true);
    impl_->UpdateMass(*target);
    return true;
}

// Rebuilds the fixture from scratch under the same handle. The mass is spread again because the
// area or the trigger flag may have changed.
void PhysicsWorld2D::UpdateShape(Shape2DHandle h, const Shape2DDesc& desc) {
    Shape2DRec* r = impl_->shapes.Get(h);
    if (!r) return;
    impl_->DropFixture(*r);
    r->desc = desc;
    if (desc.enabled) impl_->MakeFixture(h.index);
    Body2DRec& b = *impl_->bodies.Get(r->body);
    b.body->SetAwake(true);
    impl_->UpdateMass(b);
}

// Points into the pool's own record, so compare or copy it before the next change to the shape.
const Shape2DDesc* PhysicsWorld2D::GetShapeDesc(Shape2DHandle h) const {
    const Shape2DRec* r = impl_->shapes.Get(h);
    return r ? &r->desc : nullptr;
}

Body2DHandle PhysicsWorld2D::GetShapeBody(Shape2DHandle h) const {
    const Shape2DRec* r = impl_->shapes.Get(h);
    return r ? r->body : Body2DHandle{};
}

void PhysicsWorld2D::Step(float dt) {
    Impl& w = *impl_;
    // Zero, negative and NaN steps stop here, before the divisions by dt; pending targets and the
    // last contacts stay as they are.
    if (!(dt > 0)) return;
    // Kinematic moves become velocities for this step, so they push what is in the way.
    struct Saved {
        Body2DRec* b;
        b2Vec2 v;
        float av;
    };
    std::vector<Saved> moved;
    for (uint32_t i = 0; i < w.bodies.Capacity(); ++i) {
        Body2DRec* b = w.bodies.At(i);
        if (!b || !b->hasTarget) continue;
        moved.push_back({b, b->body->GetLinearVelocity(), b->body->GetAngularVelocity()});
        // The velocity that covers the distance in one step: 0.5 to go with dt 0.02 gives 25.
        b->body->SetLinearVelocity((1.0f / dt) * (b->target - b->body->GetPosition()));
        b->body->SetAngularVelocity((b->targetAngle - b->body->GetAngle()) / dt);
    }
    // 8 velocity and 3 position iterations. Box2D clears the applied forces afterwards, so a Force
    // lasts one step.
    w.world.Step(dt, 8, 3);
    for (Saved& s : moved) {
        // Lands exactly on the target, which rounding or Box2D's limit on movement per step may
        // have missed. The saved velocities then return, or the body would coast on in the next
        // step.
        s.b->body->SetTransform(s.b->target, s.b->targetAngle);
        s.b->body->SetLinearVelocity(s.v);
        s.b->body->SetAngularVelocity(s.av);
        s.b->hasTarget = false;
    }
    // Runs after the targets are settled, so contact points are worked out from the final poses.
    w.TrackContacts();
}

const std::vector<Contact2DEvent>& PhysicsWorld2D::Events() const { return impl_->contacts.Events(); }

}  // namespace engine
