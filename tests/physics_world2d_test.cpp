// The 2D physics service on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics2d/internal/physics_world2d.h"

using namespace engine;

namespace {

// Small 2D scenes are stepped at a fixed 0.02 s, and their contact events, poses and velocities
// are compared with expected results. Each scene builds its own world, adds bodies and then
// shapes, and keeps the handles to recognise them later. Events() describes the latest Step alone,
// so a test that needs a history copies the events out after each step.
constexpr float kDt2D = 0.02f;

Shape2DDesc Box2(Vec2 size) {
    Shape2DDesc d;
    d.size = size;
    return d;
}

Shape2DDesc Circle(float r, bool trigger = false) {
    Shape2DDesc d;
    d.type = Shape2DType::Circle;
    d.radius = r;
    d.trigger = trigger;
    return d;
}

// The body has to exist before its shape can be attached. The body handle is returned for poses
// and velocities; the shape handle goes through out, which may be null, because events name shapes
// and not bodies.
Body2DHandle Add(PhysicsWorld2D& w, BodyType type, Vec2 pos, const Shape2DDesc& f, Shape2DHandle* out = nullptr) {
    Body2DDesc bd;
    bd.type = type;
    bd.position = pos;
    Body2DHandle b = w.AddBody(bd);
    Shape2DHandle h = w.AddShape(b, f);
    if (out) *out = h;
    return b;
}

}  // namespace

TEST(PhysicsWorld2D, FallingBoxBeginsAndEndsContactWithTheGround) {
    PhysicsWorld2D w;
    Shape2DHandle ground, box;
    Add(w, BodyType::Static, {0, -0.5f}, Box2({40, 1}), &ground);
    Body2DHandle b = Add(w, BodyType::Dynamic, {0, 2}, Box2({1, 1}), &box);
    std::vector<Contact2DEvent> log;
    for (int i = 0; i < 100; ++i) {
        w.Step(kDt2D);
        log.insert(log.end(), w.Events().begin(), w.Events().end());
    }
    // A single entry after 100 steps means that resting contact is not reported again: there is
    // one begin and no flicker while the box settles.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, ContactEventType::CollisionBegin);
    EXPECT_EQ(log[0].a, ground);
    EXPECT_EQ(log[0].b, box);
    EXPECT_NEAR(log[0].normal.y, -1, 1e-3);  // from the box (b) towards the ground (a)
    EXPECT_NEAR(log[0].point.y, 0, 0.02f);
    Vec2 p;
    w.GetBodyPose(b, &p, nullptr);
    EXPECT_NEAR(p.y, 0.5f, 0.02f);

    // At y = 5 the box's underside is at 4.5, well clear of the ground's top at 0. The end event
    // is read after the next Step, which is what detects the separation.
    w.SetBodyPose(b, {0, 5}, 0);
    w.Step(kDt2D);
    ASSERT_EQ(w.Events().size(), 1u);
    EXPECT_EQ(w.Events()[0].type, ContactEventType::CollisionEnd);
}

// With gravity off the ball covers 5 * 0.02 = 0.1 per step, from x = -3 to 3 in 60 steps. The
// radii add up to 1.5, so it overlaps the sensor roughly between x = -1.5 and 1.5 and must give
// one begin and one end. An unchanged speed shows that the sensor exerted no push.
TEST(PhysicsWorld2D, SensorReportsOverlapsButNeverPushes) {
    PhysicsWorld2D w;
    Shape2DHandle sensor, ball;
    Add(w, BodyType::Static, {0, 0}, Circle(1, true), &sensor);
    Body2DDesc bd;
    bd.position = {-3, 0};
    bd.gravityScale = 0;
    Body2DHandle b = w.AddBody(bd);
    ball = w.AddShape(b, Circle(0.5f));
    w.SetVelocity(b, {5, 0});
    std::vector<ContactEventType> seen;
    for (int i = 0; i < 60; ++i) {
        w.Step(kDt2D);
        for (const Contact2DEvent& e : w.Events()) {
            EXPECT_EQ(e.a, sensor);
            EXPECT_EQ(e.b, ball);
            seen.push_back(e.type);
        }
    }
    EXPECT_EQ(seen, (std::vector{ContactEventType::TriggerBegin, ContactEventType::TriggerEnd}));
    EXPECT_NEAR(w.GetVelocity(b).x, 5, 1e-4);
}

TEST(PhysicsWorld2D, KinematicMovedByCodePushesWhatIsInTheWay) {
    PhysicsWorld2D w;
    Shape2DHandle paddleShape, puck;
    Body2DHandle paddle = Add(w, BodyType::Kinematic, {-2, 0}, Box2({0.5f, 2}), &paddleShape);
    Body2DDesc bd;
    bd.gravityScale = 0;
    Body2DHandle b = w.AddBody(bd);
    puck = w.AddShape(b, Circle(0.25f));
    std::vector<Contact2DEvent> log;
    for (int i = 1; i <= 100; ++i) {
        // The pose is set before every step, moving the paddle 0.03 at a time. Counting from 1
        // makes the last target -2 + 0.03 * 100 = 1, the value checked below.
        w.SetBodyPose(paddle, {-2 + 0.03f * static_cast<float>(i), 0}, 0);
        w.Step(kDt2D);
        log.insert(log.end(), w.Events().begin(), w.Events().end());
    }
    Vec2 pad, pos;
    w.GetBodyPose(paddle, &pad, nullptr);
    w.GetBodyPose(b, &pos, nullptr);
    EXPECT_NEAR(pad.x, 1, 1e-5);  // arrived exactly where it was put
    // The paddle is 0.5 wide, so pad.x + 0.25 is its right face; the puck's centre must lie beyond
    // it.
    EXPECT_GT(pos.x, pad.x + 0.25f);  // pushed ahead of it
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].type, ContactEventType::CollisionBegin);
    EXPECT_EQ(log[0].a, paddleShape);
    EXPECT_EQ(log[0].b, puck);
}

TEST(PhysicsWorld2D, SwitchingShapesReportsEndsButRemovingIsSilent) {
    struct Case {
        const char* name;
        bool remove;
        std::vector<ContactEventType> expected;
    };
    const Case cases[] = {
        {"switched off", false, {ContactEventType::CollisionEnd}},
        {"removed", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld2D w;
        Shape2DHandle ground;
        Add(w, BodyType::Static, {0, -0.5f}, Box2({40, 1}), &ground);
        Add(w, BodyType::Dynamic, {0, 0.5f}, Box2({1, 1}));
        // The box starts with its underside at y = 0, exactly on the ground's top, so one step is
        // enough to begin the contact that each case then breaks.
        w.Step(kDt2D);
        ASSERT_EQ(w.Events().size(), 1u);
        if (c.remove) {
            w.RemoveShape(ground);
            EXPECT_FALSE(w.IsValid(ground));
        } else {
            // Copying the current description keeps the size and other settings, so enabled is the
            // only thing that changes.
            Shape2DDesc off = *w.GetShapeDesc(ground);
            off.enabled = false;
            w.UpdateShape(ground, off);
        }
        w.Step(kDt2D);
        std::vector<ContactEventType> seen;
        for (const Contact2DEvent& e : w.Events()) seen.push_back(e.type);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(PhysicsWorld2D, ForceModesAndRemoval) {
    struct Case {
        ForceMode mode;
        float mass, amount, expected;
    };
    // Force gives amount / mass * dt: 10 / 1 * 0.02 = 0.2. Acceleration ignores mass: 10 * 0.02 =
    // 0.2. Impulse divides by mass without dt: 10 / 4 = 2.5. VelocityChange is added as it stands:
    // 3.
    const Case cases[] = {
        {ForceMode::Force, 1, 10, 0.2f},
        {ForceMode::Acceleration, 3, 10, 0.2f},
        {ForceMode::Impulse, 4, 10, 2.5f},
        {ForceMode::VelocityChange, 9, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        PhysicsWorld2D w;
        Body2DDesc bd;
        bd.mass = c.mass;
        bd.gravityScale = 0;
        bd.angularDamping = 0;
        Body2DHandle b = w.AddBody(bd);
        w.AddShape(b, Box2({1, 2}));
        // The box has an area of 2, yet the mass must equal the one in the body description.
        EXPECT_NEAR(w.GetMass(b), c.mass, 1e-6);
        w.AddForce(b, {c.amount, 0}, c.mode);
        w.Step(kDt2D);
        EXPECT_NEAR(w.GetVelocity(b).x, c.expected, 1e-5);
        EXPECT_TRUE(w.RemoveBody(b));
        EXPECT_FALSE(w.IsValid(b));
        // The world must still step after its only body is gone.
        w.Step(kDt2D);
    }
}

namespace {

// Drops 25 boxes and circles into a walled bin and logs each event as step:type:a-b, in the order
// reported. Rows are 0.6 apart and neighbours within a row 0.85, so no two bodies overlap at the
// start.
std::vector<std::string> RunBin() {
    PhysicsWorld2D w;
    Add(w, BodyType::Static, {0, -0.5f}, Box2({10, 1}));
    Add(w, BodyType::Static, {-3, 3}, Box2({0.5f, 7}));
    Add(w, BodyType::Static, {3, 3}, Box2({0.5f, 7}));
    Add(w, BodyType::Static, {0, 1}, Box2({2, 0.5f}));
    // The trigger zone spans the bin between the walls at y 2.3 to 2.7, below the spawn heights,
    // so falling bodies add trigger events to the log.
    Shape2DDesc zone = Box2({6, 0.4f});
    zone.trigger = true;
    Add(w, BodyType::Static, {0, 2.5f}, zone);
    for (int i = 0; i < 25; ++i)
        Add(w, BodyType::Dynamic, {-2 + 0.17f * static_cast<float>(i), 4 + 0.6f * static_cast<float>(i % 5)},
            i % 2 ? Circle(0.2f) : Box2({0.35f, 0.35f}));
    std::vector<std::string> out;
    for (int s = 0; s < 250; ++s) {
        w.Step(kDt2D);
        for (const Contact2DEvent& e : w.Events())
            out.push_back(std::to_string(s) + ":" + std::to_string(static_cast<int>(e.type)) + ":" +
                          std::to_string(e.a.index) + "-" + std::to_string(e.b.index));
    }
    return out;
}

}  // namespace

TEST(PhysicsWorld2D, SameInputsGiveSameEventsInSameOrder) {
    std::vector<std::string> a = RunBin(), b = RunBin();
    // The minimum count keeps two empty or nearly empty logs from passing as equal. Comparing the
    // vectors checks order as well as content.
    EXPECT_GT(a.size(), 40u);
    EXPECT_EQ(a, b);
}
