// The 3D physics service on its own: contacts, triggers, forces, casts,
// handles and determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/internal/physics_world.h"

using namespace engine;

namespace {

// Step length in seconds that these tests pass to Step, so 50 steps are one simulated second. The
// expected velocities, fall times and sweep distances below are worked out from it and shift if it
// changes.
constexpr float kWorldDt = 0.02f;

// `size` is the full edge length, not the half extent, and `center` is an offset from the body's
// origin, not a world position.
ShapeDesc Box(Vec3 size, Vec3 center = {}) {
    ShapeDesc d;
    d.type = ShapeType::Box;
    d.size = size;
    d.center = center;
    return d;
}

ShapeDesc Sphere(float r) {
    ShapeDesc d;
    d.type = ShapeType::Sphere;
    d.radius = r;
    return d;
}

// Makes a body with one shape and leaves the rest of the body description at its defaults. The
// shape's handle goes out through `outShape` when the caller needs to match it against events or
// cast hits.
BodyHandle AddBody(PhysicsWorld& w, BodyType type, Vec3 pos, const ShapeDesc& shape, ShapeHandle* outShape = nullptr) {
    BodyDesc bd;
    bd.type = type;
    bd.position = pos;
    BodyHandle b = w.AddBody(bd);
    ShapeHandle s = w.AddShape(b, shape);
    if (outShape) *outShape = s;
    return b;
}

// A static floor whose top is at y = 0.
ShapeHandle AddFloor(PhysicsWorld& w) {
    ShapeHandle s;
    // The slab is 1 m thick and centred at y = -0.5, which puts its top at 0. A unit box placed at
    // y = 0.5 therefore starts exactly in contact, and several tests rely on that to get a contact
    // without waiting for a fall.
    AddBody(w, BodyType::Static, {0, -0.5f, 0}, Box({40, 1, 40}), &s);
    return s;
}

// A copy of the parts of a ContactEvent the tests compare, kept because the world's own list
// covers just the latest step.
struct Logged {
    uint64_t step;
    ContactEventType type;
    ShapeHandle a, b;
};

// Steps n times, appending every event with the step it came from.
void StepAndLog(PhysicsWorld& w, int n, std::vector<Logged>* log) {
    for (int i = 0; i < n; ++i) {
        w.Step(kWorldDt);
        // Events() has to be read after each single step: the next Step replaces the list, so
        // stepping several times first would lose what happened in between.
        for (const ContactEvent& e : w.Events()) log->push_back({w.StepCount(), e.type, e.a, e.b});
    }
}

// Keeps events that have the shape on either side, in their original order. Applying it twice,
// once per shape, leaves the events between those two shapes.
std::vector<Logged> Only(const std::vector<Logged>& log, ShapeHandle s) {
    std::vector<Logged> out;
    for (const Logged& l : log)
        if (l.a == s || l.b == s) out.push_back(l);
    return out;
}

}  // namespace

TEST(PhysicsWorld, ContactsBeginInLandingOrderAndEndWhenSeparated) {
    PhysicsWorld w;
    ShapeHandle floor = AddFloor(w);
    ShapeHandle low, high;
    // The undersides start 0.5 m and 3.5 m above the floor. Under 9.81 m/s2 the falls take about
    // 0.32 s and 0.84 s, or some 16 and 42 steps, so 100 steps cover both landings and keep them
    // well apart.
    BodyHandle lowBody = AddBody(w, BodyType::Dynamic, {0, 1, 0}, Sphere(0.5f), &low);
    AddBody(w, BodyType::Dynamic, {3, 4, 0}, Sphere(0.5f), &high);

    std::vector<Logged> log;
    StepAndLog(w, 100, &log);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].type, ContactEventType::CollisionBegin);
    EXPECT_EQ(log[0].a, floor);  // created first
    EXPECT_EQ(log[0].b, low);
    EXPECT_EQ(log[1].b, high);
    EXPECT_LT(log[0].step, log[1].step);

    // Resting contacts persist, asleep or not, with no further events.
    log.clear();
    StepAndLog(w, 150, &log);
    EXPECT_TRUE(log.empty());

    // Lifting the body by code raises no event by itself; the end is found and reported by the
    // next step.
    w.SetBodyPose(lowBody, {0, 10, 0}, Quat::Identity());
    StepAndLog(w, 1, &log);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, ContactEventType::CollisionEnd);
    EXPECT_EQ(log[0].b, low);
}

TEST(PhysicsWorld, EventsOfOneStepAreEndsThenBeginsInCreationOrder) {
    PhysicsWorld w;
    ShapeHandle floor = AddFloor(w);
    ShapeHandle leaving, first, second;
    BodyHandle leaver = AddBody(w, BodyType::Dynamic, {0, 0.5f, 0}, Box({1, 1, 1}), &leaving);
    std::vector<Logged> log;
    StepAndLog(w, 2, &log);
    ASSERT_EQ(log.size(), 1u);

    // Created in this order, placed so the second one is listed by the library first.
    BodyHandle b1 = AddBody(w, BodyType::Dynamic, {5, 20, 0}, Box({1, 1, 1}), &first);
    BodyHandle b2 = AddBody(w, BodyType::Dynamic, {-5, 20, 0}, Box({1, 1, 1}), &second);
    // The moves run in the reverse of the creation order, and the body that leaves is moved last.
    // Events listed in the order of the moves would fail the checks below, which want the end
    // first and then `first` before `second`.
    w.SetBodyPose(b2, {-5, 0.5f, 0}, Quat::Identity());
    w.SetBodyPose(b1, {5, 0.5f, 0}, Quat::Identity());
    w.SetBodyPose(leaver, {0, 10, 0}, Quat::Identity());
    log.clear();
    StepAndLog(w, 1, &log);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].type, ContactEventType::CollisionEnd);
    EXPECT_EQ(log[0].b, leaving);
    EXPECT_EQ(log[1].type, ContactEventType::CollisionBegin);
    EXPECT_EQ(log[1].b, first);
    EXPECT_EQ(log[2].b, second);
    // The floor was created before the boxes, so it takes side `a` in the end event as well as in
    // the begins.
    for (const Logged& l : log) EXPECT_EQ(l.a, floor);
}

TEST(PhysicsWorld, ContactEventCarriesPointAndNormalFromBToA) {
    PhysicsWorld w;
    AddFloor(w);
    ShapeHandle ball;
    // The ball's underside starts 0.1 m up, a fall of about 0.14 s or 7 steps, so the 20 tries
    // below leave ample room.
    AddBody(w, BodyType::Dynamic, {2, 0.6f, 1}, Sphere(0.5f), &ball);
    w.Step(kWorldDt);
    // Stops on the very step that reports the contact, since one more step would replace the list.
    // The limit turns a contact that doesn't come into a failed assertion instead of an endless
    // loop.
    for (int i = 0; i < 20 && w.Events().empty(); ++i) w.Step(kWorldDt);
    ASSERT_EQ(w.Events().size(), 1u);
    const ContactEvent& e = w.Events()[0];
    EXPECT_EQ(e.b, ball);
    // From the ball (b) towards the floor (a): down.
    EXPECT_NEAR(e.normal.y, -1, 1e-3);
    EXPECT_NEAR(e.point.x, 2, 1e-2);
    EXPECT_NEAR(e.point.y, 0, 2e-2);
    EXPECT_NEAR(e.point.z, 1, 1e-2);
}

// A trigger on a static body moved by code each step sweeps over an obstacle
// of each body type; the obstacle sits on the floor (the dynamic one asleep).
TEST(PhysicsWorld, TriggerMovedByCodeOverlapsEveryBodyType) {
    for (BodyType type : {BodyType::Static, BodyType::Kinematic, BodyType::Dynamic}) {
        SCOPED_TRACE(static_cast<int>(type));
        PhysicsWorld w;
        AddFloor(w);
        ShapeHandle obstacle;
        BodyHandle ob = AddBody(w, type, {0, 0.5f, 0}, Box({1, 1, 1}), &obstacle);
        std::vector<Logged> log;
        // Four simulated seconds, enough for the dynamic box to fall asleep. The count is also the
        // base of the step numbers below: the 200 subtracted from the logged steps must change
        // along with it.
        StepAndLog(w, 200, &log);
        if (type == BodyType::Dynamic) {
            EXPECT_FALSE(w.IsAwake(ob));
        }

        ShapeDesc sensor = Box({1, 1, 1});
        sensor.trigger = true;
        ShapeHandle trig;
        // The sensor is added after the settling steps, 3 m to the left, so its first contact with
        // the obstacle falls within the logged sweep.
        BodyHandle plate = AddBody(w, BodyType::Static, {-3, 0.5f, 0}, sensor, &trig);
        log.clear();
        for (int i = 1; i <= 60; ++i) {
            // Moves 0.1 m per step, from x = -2.9 to x = 3 over the 60 steps, so the trigger
            // passes right through the obstacle and out on the far side.
            w.SetBodyPose(plate, {-3 + 0.1f * static_cast<float>(i), 0.5f, 0}, Quat::Identity());
            StepAndLog(w, 1, &log);
        }
        // Drops the contact between obstacle and floor. What remains still includes the trigger's
        // overlap with the floor, which the last check of the loop needs.
        std::vector<Logged> mine = Only(log, trig);
        // The trigger also rests on the floor the whole time; only count the obstacle.
        std::vector<Logged> hits = Only(mine, obstacle);
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(hits[0].type, ContactEventType::TriggerBegin);
        EXPECT_EQ(hits[1].type, ContactEventType::TriggerEnd);
        // Sweep step i is step 200 + i and puts the trigger at x = -3 + 0.1 i.
        float beginX = -3 + 0.1f * static_cast<float>(hits[0].step - 200);
        float endX = -3 + 0.1f * static_cast<float>(hits[1].step - 200);
        // Contact is expected near x = -1, about sweep step 20, and is lost near x = 1, about step
        // 40. The 0.11 m tolerance is one step of travel plus a little, as an overlap is noticed
        // only at whole steps.
        EXPECT_NEAR(beginX, -1.0f, 0.11f);  // boxes 1 m wide start overlapping at 1 m apart
        EXPECT_NEAR(endX, 1.0f, 0.11f);
        // Nothing pushed the obstacle.
        Vec3 p;
        w.GetBodyPose(ob, &p, nullptr);
        EXPECT_NEAR(p.x, 0, 1e-4);
        EXPECT_EQ(mine.front().type, ContactEventType::TriggerBegin);  // with the floor, on the first step
    }
}

TEST(PhysicsWorld, ForceModesChangeVelocityByTheirDefinition) {
    struct Case {
        const char* name;
        ForceMode mode;
        float mass;
        float amount;
        float expected;  // velocity after one step of 0.02 s
    };
    // Force and Acceleration act over the step's 0.02 s, Impulse and VelocityChange at once; Force
    // and Impulse are divided by the mass. So 10 N on 4 kg gives 10 / 4 * 0.02 = 0.05 m/s, while
    // 10 Ns on 4 kg gives 10 / 4 = 2.5 m/s.
    const Case cases[] = {
        {"10 N on 1 kg", ForceMode::Force, 1, 10, 0.2f},
        {"10 N on 4 kg", ForceMode::Force, 4, 10, 0.05f},
        {"10 m/s2 on 4 kg", ForceMode::Acceleration, 4, 10, 0.2f},
        {"10 Ns on 4 kg", ForceMode::Impulse, 4, 10, 2.5f},
        {"3 m/s on 7 kg", ForceMode::VelocityChange, 7, 3, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        BodyDesc bd;
        bd.mass = c.mass;
        // With gravity off, the applied force is the sole cause of a change in velocity.
        bd.useGravity = false;
        BodyHandle b = w.AddBody(bd);
        w.AddShape(b, Box({1, 1, 1}));
        w.AddForce(b, {c.amount, 0, 0}, c.mode);
        w.Step(kWorldDt);
        EXPECT_NEAR(w.GetVelocity(b).x, c.expected, 1e-6);
        // Continuous modes last one step only; nothing else changes the velocity.
        w.Step(kWorldDt);
        EXPECT_NEAR(w.GetVelocity(b).x, c.expected, 1e-6);
        Vec3 p;
        w.GetBodyPose(b, &p, nullptr);
        // Both steps travel at the final velocity, because a step updates velocity before
        // position. For 0.2 m/s that is 0.2 * 2 * 0.02 = 0.008 m; with the opposite order the
        // first step would not move the body and the result would be half.
        EXPECT_NEAR(p.x, c.expected * 2 * kWorldDt, 1e-5);
    }
}

TEST(PhysicsWorld, GravityIsPerBody) {
    PhysicsWorld w;
    BodyDesc bd;
    BodyHandle falling = w.AddBody(bd);
    bd.useGravity = false;
    BodyHandle floating = w.AddBody(bd);
    w.AddShape(falling, Sphere(0.5f));
    w.AddShape(floating, Sphere(0.5f));
    for (int i = 0; i < 50; ++i) w.Step(kWorldDt);
    // 50 steps of 0.02 s make one second of free fall, hence 9.81 m/s.
    EXPECT_NEAR(w.GetVelocity(falling).y, -9.81f, 1e-3);
    EXPECT_EQ(w.GetVelocity(floating).y, 0);
    w.SetUseGravity(floating, true);
    w.Step(kWorldDt);
    // One step after gravity is switched on: 9.81 * 0.02 = 0.196 m/s, with nothing made up for the
    // second spent floating.
    EXPECT_NEAR(w.GetVelocity(floating).y, -9.81f * kWorldDt, 1e-4);
}

TEST(PhysicsWorld, CentreOfMassDefaultsToShapesAndKeepsThePose) {
    PhysicsWorld w;
    BodyDesc bd;
    bd.position = {1, 2, 3};
    bd.useGravity = false;
    BodyHandle b = w.AddBody(bd);
    w.AddShape(b, Box({1, 1, 1}, {2, 0, 0}));
    EXPECT_EQ(w.GetCenterOfMass(b), (Vec3{2, 0, 0}));
    ShapeHandle second = w.AddShape(b, Box({1, 1, 1}, {0, 0, 0}));
    // Two boxes of equal size at x = 2 and x = 0 average to x = 1, so adding a shape moves the
    // default centre.
    EXPECT_NEAR(w.GetCenterOfMass(b).x, 1, 1e-6);
    w.SetCenterOfMass(b, {0, -1, 0});
    EXPECT_EQ(w.GetCenterOfMass(b), (Vec3{0, -1, 0}));
    // A centre set by hand outlives a change of shapes. It goes back to being worked out from them
    // only on ResetCenterOfMass, which then finds just the box at x = 2.
    w.RemoveShape(second);
    EXPECT_EQ(w.GetCenterOfMass(b), (Vec3{0, -1, 0}));
    w.ResetCenterOfMass(b);
    EXPECT_EQ(w.GetCenterOfMass(b), (Vec3{2, 0, 0}));
    Vec3 p;
    w.GetBodyPose(b, &p, nullptr);
    // The pose is that of the body's origin, so moving the centre of mass about must not shift it.
    EXPECT_NEAR(Distance(p, {1, 2, 3}), 0, 1e-5);

    // A force at the centre of mass moves without turning.
    w.AddForce(b, {0, 100, 0}, ForceMode::Force);
    for (int i = 0; i < 10; ++i) w.Step(kWorldDt);
    // The centre of mass is 2 m from the origin, so a force applied at the origin by mistake would
    // show up here as spin.
    EXPECT_NEAR(w.GetAngularVelocity(b).Length(), 0, 1e-6);
}

TEST(PhysicsWorld, SwitchingShapesReportsEndsButRemovingIsSilent) {
    PhysicsWorld w;
    AddFloor(w);
    ShapeHandle s;
    BodyHandle b = AddBody(w, BodyType::Dynamic, {0, 0.5f, 0}, Box({1, 1, 1}), &s);
    std::vector<Logged> log;
    StepAndLog(w, 2, &log);
    ASSERT_EQ(log.size(), 1u);

    struct Change {
        const char* name;
        void (*apply)(PhysicsWorld&, ShapeHandle);
        std::vector<ContactEventType> expected;
    };
    // The changes run in order on the same shape, and each starts from the state the last one
    // left: switching on needs the shape to be off, and the trigger change needs a solid contact
    // to end. Reordering them changes the expected events.
    const Change changes[] = {
        {"switch off", [](PhysicsWorld& pw, ShapeHandle h) { pw.SetShapeEnabled(h, false); },
         {ContactEventType::CollisionEnd}},
        {"switch on", [](PhysicsWorld& pw, ShapeHandle h) { pw.SetShapeEnabled(h, true); },
         {ContactEventType::CollisionBegin}},
        {"resize", [](PhysicsWorld& pw, ShapeHandle h) {
             // Edits a copy of the current description and hands the whole of it back, so fields
             // the change doesn't mention keep their values.
             ShapeDesc d = *pw.GetShapeDesc(h);
             // The height stays 1, so the underside still meets the floor and the contact carries
             // on with no event.
             d.size = {0.9f, 1, 0.9f};
             pw.UpdateShape(h, d);
         }, {}},
        {"to trigger", [](PhysicsWorld& pw, ShapeHandle h) {
             ShapeDesc d = *pw.GetShapeDesc(h);
             d.trigger = true;
             pw.UpdateShape(h, d);
         }, {ContactEventType::CollisionEnd, ContactEventType::TriggerBegin}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // The trigger change lets the box fall through; hold it in place.
        w.SetUseGravity(b, false);
        // Leftover speed could part the box from the floor during the step and add an end that the
        // change didn't cause.
        w.SetVelocity(b, {});
        c.apply(w, s);
        log.clear();
        StepAndLog(w, 1, &log);
        // Must stop the test on a mismatch, as the loop after it indexes `expected` by the log's
        // length.
        ASSERT_EQ(log.size(), c.expected.size());
        for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].type, c.expected[i]);
    }

    // The shape is a trigger overlapping the floor by now, so there is an overlap that could be
    // reported; removal without a second argument drops it silently.
    EXPECT_TRUE(w.RemoveShape(s));
    EXPECT_FALSE(w.IsValid(s));
    log.clear();
    StepAndLog(w, 1, &log);
    EXPECT_TRUE(log.empty());
}

TEST(PhysicsWorld, RemovedBodiesLeaveStaleHandlesAndNoEvents) {
    PhysicsWorld w;
    AddFloor(w);
    ShapeHandle s;
    BodyHandle b = AddBody(w, BodyType::Dynamic, {0, 0.5f, 0}, Box({1, 1, 1}), &s);
    std::vector<Logged> log;
    StepAndLog(w, 2, &log);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(w.RemoveBody(b));
    EXPECT_FALSE(w.IsValid(b));
    // The body's shapes go with it, so their handles turn stale without a RemoveShape call.
    EXPECT_FALSE(w.IsValid(s));
    EXPECT_FALSE(w.RemoveBody(b));
    log.clear();
    StepAndLog(w, 1, &log);
    EXPECT_TRUE(log.empty());

    // The slot is reused with a new generation; the old handle stays stale.
    BodyHandle again = w.AddBody(BodyDesc{});
    // The freed slot is handed out again, so index alone can't tell the new body from the removed
    // one; the generation does.
    EXPECT_EQ(again.index, b.index);
    EXPECT_NE(again.generation, b.generation);
    EXPECT_FALSE(w.IsValid(b));
    w.SetVelocity(b, {1, 0, 0});  // ignored, not a crash
    // A lookup by index alone would have given the new body the velocity meant for the removed
    // one.
    EXPECT_EQ(w.GetVelocity(again), Vec3{});
    // Adding to a stale body yields a handle that tests false, so the caller can tell nothing was
    // made.
    EXPECT_FALSE(w.AddShape(b, Box({1, 1, 1})));
}

// Two worlds side by side (two engines, or a module and its replacement)
// number their bodies alike: each reads only its own.
TEST(PhysicsWorld, AnotherWorldsHandlesAreNotValidHere) {
    PhysicsWorld here, there;
    ShapeHandle hereShape, thereShape;
    BodyHandle mine = AddBody(here, BodyType::Dynamic, {0, 0, 0}, Box({1, 1, 1}), &hereShape);
    BodyHandle theirs = AddBody(there, BodyType::Dynamic, {0, 0, 0}, Box({1, 1, 1}), &thereShape);
    // Guards the point of the test: with index and generation both equal, a check of those two
    // alone would accept the other world's handle.
    ASSERT_EQ(mine.index, theirs.index);
    ASSERT_EQ(mine.generation, theirs.generation);
    EXPECT_FALSE(here.IsValid(theirs));
    EXPECT_FALSE(here.IsValid(thereShape));
    EXPECT_FALSE(here.RemoveBody(theirs));
    here.SetVelocity(theirs, {1, 0, 0});  // ignored: it is not this world's body
    // `mine` sits in the slot that `theirs` names, so it is the body a mistaken lookup would have
    // set moving.
    EXPECT_EQ(here.GetVelocity(mine), Vec3{});
    EXPECT_TRUE(there.IsValid(theirs));
    EXPECT_TRUE(here.Made(mine));
    EXPECT_FALSE(here.Made(theirs));
}

TEST(PhysicsWorld, RemovalReportsEndsOnlyWhenAsked) {
    struct Case {
        const char* name;
        bool wholeBody;
        ContactRemoval how;
        size_t ends;
    };
    // The body carries a solid box and a trigger, both touching the floor. Removing the box leaves
    // the trigger's overlap going, so one end is due; removing the body ends both.
    const Case cases[] = {
        {"shape, silent", false, ContactRemoval::Silent, 0},
        {"shape, reporting", false, ContactRemoval::ReportEnds, 1},
        {"body, silent", true, ContactRemoval::Silent, 0},
        {"body, reporting", true, ContactRemoval::ReportEnds, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        ShapeHandle floor = AddFloor(w);
        ShapeHandle s;
        BodyHandle b = AddBody(w, BodyType::Dynamic, {0, 0.5f, 0}, Box({1, 1, 1}), &s);
        ShapeDesc sensor = Sphere(0.2f);
        sensor.trigger = true;
        // The body is at y = 0.5, so the sensor's centre lies at y = 0, level with the floor's
        // top, and its lower half is inside the floor.
        sensor.center = {0, -0.5f, 0};  // sunk into the floor
        w.AddShape(b, sensor);
        std::vector<Logged> log;
        StepAndLog(w, 2, &log);
        ASSERT_EQ(log.size(), 2u);
        if (c.wholeBody)
            w.RemoveBody(b, c.how);
        else
            w.RemoveShape(s, c.how);
        log.clear();
        // The removal itself reports nothing at once; the ends it asks for come out with the next
        // step.
        StepAndLog(w, 1, &log);
        ASSERT_EQ(log.size(), c.ends);
        for (const Logged& l : log) {
            EXPECT_TRUE(l.type == ContactEventType::CollisionEnd || l.type == ContactEventType::TriggerEnd);
            // The end still names its shapes in the usual order, even though one of them is gone
            // by the time it is read.
            EXPECT_EQ(l.a, floor);
        }
        log.clear();
        // A further step shows that ends are handed out once and don't linger.
        StepAndLog(w, 1, &log);
        EXPECT_TRUE(log.empty());
    }
}

TEST(PhysicsWorld, PendingEndsVanishWhenThePartnerIsRemovedSilently) {
    PhysicsWorld w;
    ShapeHandle floor = AddFloor(w);
    ShapeHandle s;
    AddBody(w, BodyType::Dynamic, {0, 0.5f, 0}, Box({1, 1, 1}), &s);
    std::vector<Logged> log;
    StepAndLog(w, 2, &log);
    // Touching, so there is an end to report...
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, ContactEventType::CollisionBegin);
    EXPECT_EQ(log[0].a, floor);
    EXPECT_EQ(log[0].b, s);
    // ...which its partner's silent removal takes away.
    w.RemoveShape(s, ContactRemoval::ReportEnds);
    // Both removals come before the step that would deliver the end. The floor goes silently, and
    // that overrides the report asked for when `s` was removed, so no event names the floor after
    // its removal.
    w.RemoveShape(floor);
    log.clear();
    StepAndLog(w, 1, &log);
    EXPECT_TRUE(log.empty());
}

TEST(PhysicsWorld, MovedShapeKeepsItsIdentityAndContacts) {
    PhysicsWorld w;
    AddFloor(w);
    ShapeHandle s;
    BodyHandle holder = AddBody(w, BodyType::Static, {0, 0.5f, 0}, Box({1, 1, 1}), &s);
    BodyDesc bd;
    bd.position = {0, 0.5f, 0};
    // This body starts without a shape; MoveShape gives it the one the static holder had.
    BodyHandle dyn = w.AddBody(bd);
    ShapeDesc d = Box({1, 1, 1});
    ASSERT_TRUE(w.MoveShape(s, dyn, d));
    EXPECT_TRUE(w.IsValid(s));
    // The handle is the same as before the move but now leads to the new body, so holders of it
    // need no update.
    EXPECT_EQ(w.GetShapeBody(s), dyn);
    std::vector<Logged> log;
    StepAndLog(w, 1, &log);
    ASSERT_EQ(log.size(), 1u);  // now dynamic, it touches the floor
    EXPECT_EQ(log[0].b, s);
    // Back to a static body while touching: the contact just stops being tracked (static pairs aren't).
    w.MoveShape(s, holder, d);
    log.clear();
    StepAndLog(w, 1, &log);
    ASSERT_EQ(log.size(), 1u);
    // The shape belongs to a static body again, and its old contact is closed with an end event
    // instead of being dropped without notice.
    EXPECT_EQ(log[0].type, ContactEventType::CollisionEnd);
    EXPECT_EQ(log[0].b, s);
}

TEST(PhysicsWorld, KinematicMovesCarryRestingBodies) {
    PhysicsWorld w;
    ShapeHandle plateShape;
    BodyHandle plate = AddBody(w, BodyType::Kinematic, {0, -0.5f, 0}, Box({6, 1, 6}), &plateShape);
    BodyHandle box = AddBody(w, BodyType::Dynamic, {0, 0.5f, 0}, Box({1, 1, 1}));
    // Lets the box settle on the plate before it starts to move.
    for (int i = 0; i < 20; ++i) w.Step(kWorldDt);
    for (int i = 1; i <= 50; ++i) {
        // 0.02 m per step of 0.02 s is 1 m/s, and 50 steps carry the plate 1 m.
        w.SetBodyPose(plate, {0.02f * static_cast<float>(i), -0.5f, 0}, Quat::Identity());
        w.Step(kWorldDt);
    }
    Vec3 p;
    w.GetBodyPose(box, &p, nullptr);
    // The tolerance leaves room for the box to slip while friction brings it up to the plate's
    // speed.
    EXPECT_NEAR(p.x, 1.0f, 0.1f);  // rode along 1 m by friction
    // Nothing sets a velocity on the plate; it follows from the distance moved in the step, 0.02 /
    // 0.02 = 1 m/s.
    EXPECT_NEAR(w.GetVelocity(plate).x, 1.0f, 1e-3);
}

// A kinematic body moved again with the rotation of its last move keeps the
// library's orientation from then, unless something in between put the body
// anew: those changes must not leave an old orientation behind.
TEST(PhysicsWorld, KinematicMoveWithAnEarlierRotationAfterTheBodyWasPutAnew) {
    const Quat turned = Quat::Euler({10, 40, -5});
    struct Case {
        const char* name;
        void (*between)(PhysicsWorld&, BodyHandle);
    } cases[] = {
        {"nothing", [](PhysicsWorld&, BodyHandle) {}},
        {"spun as a dynamic body",
         [](PhysicsWorld& w, BodyHandle b) {
             w.SetBodyType(b, BodyType::Dynamic);
             w.SetUseGravity(b, false);
             // About 3.16 rad/s over the 10 steps, or 0.2 s, turns the body by some 0.63 rad, far
             // beyond the tolerance of the checks below.
             w.SetAngularVelocity(b, {0, 3, 1});
             for (int i = 0; i < 10; ++i) w.Step(kWorldDt);
             w.SetBodyType(b, BodyType::Kinematic);
         }},
        {"parked and back at another rotation",
         [](PhysicsWorld& w, BodyHandle b) {
             w.SetBodyParked(b, true);
             w.SetBodyParked(b, false, {1, 1, 1}, Quat::Euler({0, 0, 90}));
         }},
        {"centre of mass moved", [](PhysicsWorld& w, BodyHandle b) { w.SetCenterOfMass(b, {0.3f, 0, 0.2f}); }},
        {"turned in between",
         [](PhysicsWorld& w, BodyHandle b) { w.SetBodyPose(b, {0, 2, 0}, Quat::Euler({0, 90, 0})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        BodyHandle b = AddBody(w, BodyType::Kinematic, {0, 1, 0}, Box({1, 2, 3}, {0.5f, 0, 0}));
        // This first move sets the rotation that the later one repeats. What `between` does falls
        // between the two, and the final pose must be the same whatever it did.
        w.SetBodyPose(b, {0, 1, 0}, turned);
        w.Step(kWorldDt);
        c.between(w, b);
        w.SetBodyPose(b, {2, 1, -1}, turned);
        Vec3 p;
        Quat q;
        // Read without a step after the move: a pose set by code must be visible at once.
        w.GetBodyPose(b, &p, &q);
        EXPECT_NEAR(p.x, 2, 1e-5f);
        EXPECT_NEAR(p.y, 1, 1e-5f);
        EXPECT_NEAR(p.z, -1, 1e-5f);
        // Either sign of a quaternion is the same rotation.
        EXPECT_NEAR(std::fabs(q.x * turned.x + q.y * turned.y + q.z * turned.z + q.w * turned.w), 1, 1e-5f);
    }
}

namespace {

// Along +z from the origin: an ignore-raycast box, a trigger, then solid boxes
// on layers 0 and 3, then a body with two child boxes on layers 5 and 6.
struct CastScene {
    PhysicsWorld w;
    ShapeHandle ignored, trigger, layer0, layer3, child5, child6;
    BodyHandle compound;

    // The boxes are 1 m deep, so a ray from the origin meets a box half a metre before its centre:
    // a centre at z = 5 gives a distance of 4.5. The compound's children are centred at z = 19 and
    // z = 21.
    CastScene() {
        ShapeDesc d = Box({1, 1, 1});
        d.layer = kIgnoreRaycastLayer;
        AddBody(w, BodyType::Static, {0, 0, 1.5f}, d, &ignored);
        // Starts from a fresh description so that the ignore-raycast layer doesn't carry over to
        // the trigger.
        d = Box({1, 1, 1});
        d.trigger = true;
        AddBody(w, BodyType::Static, {0, 0, 3}, d, &trigger);
        AddBody(w, BodyType::Static, {0, 0, 5}, Box({1, 1, 1}), &layer0);
        d = Box({1, 1, 1});
        d.layer = 3;
        AddBody(w, BodyType::Kinematic, {0, 0, 10}, d, &layer3);
        BodyDesc bd;
        bd.position = {0, 0, 20};
        bd.useGravity = false;
        compound = w.AddBody(bd);
        d = Box({1, 1, 1}, {0, 0, -1});
        d.layer = 5;
        child5 = w.AddShape(compound, d);
        d = Box({1, 1, 1}, {0, 0, 1});
        d.layer = 6;
        child6 = w.AddShape(compound, d);
    }
};

}  // namespace

TEST(PhysicsWorld, RaycastFindsNearestShapeInMask) {
    CastScene s;
    struct Case {
        const char* name;
        uint32_t mask;
        bool triggers;
        float maxDistance;
        ShapeHandle expected;  // null: no hit
        float distance;
    };
    const Case cases[] = {
        {"everything", kAllLayers, true, 100, s.ignored, 1.0f},
        {"default mask skips layer 2", kDefaultRaycastLayers, true, 100, s.trigger, 2.5f},
        {"without triggers", kDefaultRaycastLayers, false, 100, s.layer0, 4.5f},
        {"only layer 3", 1u << 3, true, 100, s.layer3, 9.5f},
        {"child on layer 5", 1u << 5, false, 100, s.child5, 18.5f},
        {"child on layer 6 behind its sibling", 1u << 6, false, 100, s.child6, 20.5f},
        {"too short", kDefaultRaycastLayers, false, 4.4f, {}, 0},
        {"empty mask", 0, true, 100, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CastHit hit;
        // The scene has not been stepped, so this also shows that casts find bodies as soon as
        // they are added.
        bool got = s.w.Raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance, c.mask, c.triggers, &hit);
        ASSERT_EQ(got, !c.expected.IsNull());
        // On an expected miss there is no hit to compare, and the null handle has no body to look
        // up.
        if (!got) continue;
        EXPECT_EQ(hit.shape, c.expected);
        EXPECT_EQ(hit.body, s.w.GetShapeBody(c.expected));
        EXPECT_NEAR(hit.distance, c.distance, 1e-3);
        EXPECT_NEAR(Distance(hit.point, {0, 0, c.distance}), 0, 1e-3);
        EXPECT_NEAR(hit.normal.z, -1, 1e-4);
    }
}

TEST(PhysicsWorld, LinecastStopsAtItsEnd) {
    CastScene s;
    CastHit hit;
    // The layer-0 box begins at z = 4.5, so a line to 4.6 just reaches it and one to 4.4 falls
    // short.
    EXPECT_TRUE(s.w.Linecast({0, 0, 0}, {0, 0, 4.6f}, kDefaultRaycastLayers, false, &hit));
    EXPECT_EQ(hit.shape, s.layer0);
    EXPECT_FALSE(s.w.Linecast({0, 0, 0}, {0, 0, 4.4f}, kDefaultRaycastLayers, false, &hit));
    // Start and end coincide, so the line has no direction; that counts as a miss.
    EXPECT_FALSE(s.w.Linecast({0, 0, 1}, {0, 0, 1}, kAllLayers, true, &hit));
    // From inside the layer-0 box: it is not hit, the next one is.
    EXPECT_TRUE(s.w.Raycast({0, 0, 5}, {0, 0, 1}, 100, 1u | 1u << 3, false, &hit));
    EXPECT_EQ(hit.shape, s.layer3);
}

TEST(PhysicsWorld, RaycastHitsRoundShapesAccurately) {
    PhysicsWorld w;
    ShapeHandle ball, pill;
    AddBody(w, BodyType::Static, {0, 0, 10}, Sphere(2), &ball);
    ShapeDesc cap;
    cap.type = ShapeType::Capsule;
    cap.radius = 0.5f;
    // The height includes the round ends: the cap centres lie 1.5 - 0.5 = 1 m either side of the
    // middle.
    cap.height = 3;
    cap.axis = 0;  // lying along x
    AddBody(w, BodyType::Static, {0, 5, 0}, cap, &pill);
    CastHit hit;
    ASSERT_TRUE(w.Raycast({1, 0, 0}, {0, 0, 1}, 100, kAllLayers, false, &hit));
    EXPECT_EQ(hit.shape, ball);
    // The ray passes 1 m beside the centre of a ball of radius 2, so it enters sqrt(4 - 1) = 1.73
    // m before the centre, at z = 8.27.
    float z = 10 - std::sqrt(3.0f);
    EXPECT_NEAR(Distance(hit.point, {1, 0, z}), 0, 5e-3);
    EXPECT_NEAR(Dot(hit.normal, Vec3{1, 0, z - 10}.Normalized()), 1, 1e-3);
    // Down onto the end cap of the capsule, 1.25 m along its axis.
    ASSERT_TRUE(w.Raycast({1.25f, 10, 0}, {0, -1, 0}, 100, kAllLayers, false, &hit));
    EXPECT_EQ(hit.shape, pill);
    // x = 1.25 is 0.25 m past the cap's centre, where the surface is sqrt(0.25 - 0.0625) = 0.43 m
    // above the axis. A flat-ended cylinder would give 0.5 m.
    EXPECT_NEAR(hit.point.y, 5 + std::sqrt(0.25f - 0.0625f), 5e-3);
}

TEST(PhysicsWorld, CastsSeeBodiesMovedByTheLastStep) {
    PhysicsWorld w;
    BodyDesc bd;
    bd.useGravity = false;
    BodyHandle b = w.AddBody(bd);
    // The trigger's top is at 0.8 and the box's at 0.5, so the height of the hit tells which of
    // the two the ray met first.
    ShapeDesc t = Sphere(0.8f);
    t.trigger = true;
    ShapeHandle solid = w.AddShape(b, Box({1, 1, 1}));
    ShapeHandle sensor = w.AddShape(b, t);
    w.SetVelocity(b, {0, 0, 100});  // 2 m per step, far out of its old bounds
    w.Step(kWorldDt);
    CastHit hit;
    ASSERT_TRUE(w.Raycast({0, 5, 2}, {0, -1, 0}, 10, kAllLayers, false, &hit));
    EXPECT_EQ(hit.shape, solid);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3);
    ASSERT_TRUE(w.Raycast({0, 5, 2}, {0, -1, 0}, 10, kAllLayers, true, &hit));
    EXPECT_EQ(hit.shape, sensor);
    EXPECT_NEAR(hit.point.y, 0.8f, 5e-3);
    // The body now spans z = 1.2 to 2.8 at most, so a ray down through its old place must find
    // nothing.
    EXPECT_FALSE(w.Raycast({0, 5, 0}, {0, -1, 0}, 10, kAllLayers, true, &hit));
}

namespace {

// A pile that topples, a trigger sweeping through it and a body removed midway.
std::vector<std::string> RunPile() {
    PhysicsWorld w;
    AddFloor(w);
    std::vector<BodyHandle> boxes;
    // Ten layers of three. The uneven offsets and turns, all computed from the index, make the
    // pile unstable without random numbers, so both runs start from identical input.
    for (int i = 0; i < 30; ++i) {
        BodyDesc bd;
        bd.position = {static_cast<float>(i % 3) * 1.05f + 0.1f * static_cast<float>(i % 5),
                       0.5f + static_cast<float>(i / 3) * 1.05f, static_cast<float>(i % 2) * 0.3f};
        bd.rotation = Quat::Euler(0, static_cast<float>(i) * 7.0f, static_cast<float>(i % 4) * 3.0f);
        BodyHandle b = w.AddBody(bd);
        w.AddShape(b, Box({1, 1, 1}));
        boxes.push_back(b);
    }
    ShapeDesc t = Box({1, 6, 1});
    t.trigger = true;
    ShapeHandle sweep;
    BodyHandle sweeper = AddBody(w, BodyType::Kinematic, {-4, 3, 0}, t, &sweep);
    std::vector<std::string> out;
    for (int step = 0; step < 300; ++step) {
        w.SetBodyPose(sweeper, {-4 + 0.04f * static_cast<float>(step), 3, 0}, Quat::Identity());
        // The handle stays in `boxes` and goes stale, which is why the loop over the final poses
        // checks IsValid.
        if (step == 150) w.RemoveBody(boxes[7]);
        w.Step(kWorldDt);
        for (const ContactEvent& e : w.Events())
            out.push_back(std::to_string(step) + ":" + std::to_string(static_cast<int>(e.type)) + ":" +
                          std::to_string(e.a.index) + "-" + std::to_string(e.b.index));
    }
    for (BodyHandle b : boxes) {
        if (!w.IsValid(b)) continue;
        Vec3 p;
        Quat q;
        w.GetBodyPose(b, &p, &q);
        char buf[160];
        // %a writes a float's exact value in hexadecimal, so even a difference in the last bit
        // makes the strings unequal.
        std::snprintf(buf, sizeof buf, "%a %a %a %a %a %a %a", p.x, p.y, p.z, q.x, q.y, q.z, q.w);
        out.push_back(buf);
    }
    return out;
}

}  // namespace

TEST(PhysicsWorld, SameInputsGiveSameContactsInSameOrder) {
    std::vector<std::string> first = RunPile();
    std::vector<std::string> second = RunPile();
    // 29 of the lines are final poses, 30 boxes less the one removed, so passing 60 takes at least
    // 32 contact events.
    EXPECT_GT(first.size(), 60u);  // the pile really collided
    EXPECT_EQ(first, second);
}
