// The 2D physics components through a scene and the engine loop.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics2d/physics2d.h"
#include "engine/physics2d/physics2d_module.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"

using namespace engine;

namespace {

// Runs scenes of 2D bodies and colliders through the engine loop and checks the contact callbacks,
// transforms and velocities that come out. Logging components append one line per callback through
// the shared journal2d pointer, which the fixture aims at its own log_ in SetUp and clears in
// TearDown. A test builds its objects, advances by fixed steps and compares the lines it drains
// with Take. Draining empties the log, so a comparison covers only what was heard since the
// previous Take.
std::vector<std::string>* journal2d = nullptr;

// "<object> <callback> <other object>" for every 2D contact callback.
class PhysContactLog2D : public Component {
    ENGINE_OBJECT(PhysContactLog2D, Component)
public:
    void OnCollisionEnter2D(const Collision2D& c) override {
        Note("enter", c.gameObject());
        // Overwritten by each enter, so it holds the normal of the latest one.
        lastNormal = c.normal();
    }
    void OnCollisionExit2D(const Collision2D& c) override { Note("exit", c.gameObject()); }
    void OnTriggerEnter2D(Collider2D& other) override { Note("trigger-enter", other.gameObject()); }
    void OnTriggerExit2D(Collider2D& other) override { Note("trigger-exit", other.gameObject()); }
    Vec2 lastNormal;

private:
    void Note(const char* what, GameObject* other) {
        // Without a fixture's log to write to, the callback is dropped; a missing other object is
        // written as "?".
        if (journal2d)
            journal2d->push_back(gameObject()->name() + " " + what + " " + (other ? other->name() : std::string("?")));
    }
};
ENGINE_REGISTER(PhysContactLog2D) {}

// Fails in every 2D contact callback.
class PhysThrower2D : public Component {
    ENGINE_OBJECT(PhysThrower2D, Component)
public:
    void OnCollisionEnter2D(const Collision2D&) override { throw std::runtime_error("boom"); }
    void OnTriggerEnter2D(Collider2D&) override { throw std::runtime_error("bang"); }
};
ENGINE_REGISTER(PhysThrower2D) {}

class Physics2DScene : public testing_support::EngineTest {
protected:
    using Lines = std::vector<std::string>;
    void SetUp() override {
        EngineTest::SetUp();
        journal2d = &log_;
    }
    void TearDown() override {
        journal2d = nullptr;
        EngineTest::TearDown();
    }
    void Steps(int n) { Frames(n, Time::fixedDeltaTime()); }
    void StepsUntilLogged(int limit = 200) {
        size_t before = log_.size();
        for (int i = 0; i < limit && log_.size() == before; ++i) Steps(1);
    }
    Lines Take() {
        Lines out;
        out.swap(log_);
        return out;
    }
    GameObject* Make(const std::string& name, Vec3 pos, bool body, Vec2 size = {1, 1}) {
        GameObject* g = world().CreateObject(name);
        g->transform()->SetPosition(pos);
        if (body) g->AddComponent<Rigidbody2D>();
        g->AddComponent<BoxCollider2D>()->size = size;
        g->AddComponent<PhysContactLog2D>();
        return g;
    }
    Lines log_;
};

}  // namespace

TEST_F(Physics2DScene, FallingBoxLandsAndItsTransformFollows) {
    // The top face is at y = -0.5 + 0.5 = 0, so a unit box lying flat has its centre at 0.5.
    Make("Ground", {0, -0.5f, 0}, false, {20, 1});
    GameObject* box = Make("Box", {1, 3, 7}, true);
    box->transform()->SetRotation(Quat::AngleAxis(20, Vec3::Forward()));
    StepsUntilLogged();
    EXPECT_EQ(Take(), (Lines{"Ground enter Box", "Box enter Ground"}));
    EXPECT_NEAR(box->GetComponent<PhysContactLog2D>()->lastNormal.y, 1, 0.35f);  // from the ground up into the box
    Steps(150);
    Vec3 p = box->transform()->position();
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    EXPECT_EQ(p.z, 7);  // z kept
    // Settled flat on a side: a multiple of 90 degrees about z, nothing about x or y.
    Vec3 right = box->transform()->right();
    EXPECT_NEAR(right.z, 0, 1e-5);
    // This sum is 1 only at multiples of 90 degrees; at the starting 20 it would be about 0.94 +
    // 0.34 = 1.28.
    EXPECT_NEAR(std::fabs(right.x) + std::fabs(right.y), 1, 5e-3);
    EXPECT_NEAR(box->GetComponent<Rigidbody2D>()->velocity.Length(), 0, 0.05f);
}

// A collider without a body, moved by code itself or carried by the object
// above it: either move reaches its implicit body.
TEST_F(Physics2DScene, TriggerMovedByCodeOverARestingBody) {
    for (bool byParent : {false, true}) {
        SCOPED_TRACE(byParent ? "moved by its parent" : "moved itself");
        GameObject* ground = Make("Ground", {0, -0.5f, 0}, false, {40, 1});
        GameObject* crate = Make("Crate", {0, 0.5f, 0}, true);
        Steps(100);  // asleep by now
        EXPECT_TRUE(crate->GetComponent<Rigidbody2D>()->IsSleeping());
        Take();
        GameObject* carrier = world().CreateObject("Carrier");
        carrier->transform()->SetPosition({-4, 0.5f, 0});
        GameObject* sweep = world().CreateObject("Sweep");
        sweep->transform()->SetParent(carrier->transform(), false);
        auto* c = sweep->AddComponent<CircleCollider2D>();
        c->isTrigger = true;
        c->radius = 0.25f;
        sweep->AddComponent<PhysContactLog2D>();
        Transform* moved = byParent ? carrier->transform() : sweep->transform();
        Lines seen;
        for (int i = 0; i < 80; ++i) {
            moved->Translate({0.1f, 0, 0});
            Steps(1);
            for (std::string& l : Take()) seen.push_back(l);
        }
        // The crate's collider is the older one, so it hears first.
        EXPECT_EQ(seen, (Lines{"Crate trigger-enter Sweep", "Sweep trigger-enter Crate", "Crate trigger-exit Sweep",
                               "Sweep trigger-exit Crate"}));
        for (GameObject* g : {ground, crate, carrier}) Destroy(g);
        Steps(1);
    }
}

// Moved by code, a collider without a body becomes kinematic: it pushes what
// it meets along with its own speed, as in 3D.
TEST_F(Physics2DScene, ColliderMovedByCodePushesWhatItMeets) {
    Make("Ground", {0, -0.5f, 0}, false, {40, 1});
    GameObject* crate = Make("Crate", {0, 0.5f, 0}, true);
    GameObject* pusher = Make("Pusher", {-2, 0.5f, 0}, false);
    Steps(50);
    const float step = 0.04f;
    for (int i = 0; i < 40; ++i) {
        pusher->transform()->Translate({step, 0, 0});
        Steps(1);
    }
    EXPECT_GT(crate->transform()->position().x, 0.5f);
    EXPECT_NEAR(crate->GetComponent<Rigidbody2D>()->velocity.x, step / Time::fixedDeltaTime(), 0.3f);
}

// Fields code changes on a body after it was made reach the world (only what
// changed is pushed: a body left alone can sleep, as the test above shows).
TEST_F(Physics2DScene, FieldsChangedByCodeReachTheBody) {
    struct Case {
        const char* name;
        void (*start)(Rigidbody2D&);   // before the body is made
        void (*change)(Rigidbody2D&);  // once it moves
        // After 30 more steps; `at` is the object's pose at the change.
        void (*check)(const Rigidbody2D&, const Transform& t, Vec3 atPosition, Vec3 atRight);
    };
    const Case cases[] = {
        {"drag", [](Rigidbody2D& rb) { rb.velocity = {5, 0}; }, [](Rigidbody2D& rb) { rb.drag = 20; },
         [](const Rigidbody2D& rb, const Transform&, Vec3, Vec3) { EXPECT_LT(rb.velocity.x, 0.5f); }},
        {"freezeRotation", [](Rigidbody2D& rb) { rb.angularVelocity = 90; },
         [](Rigidbody2D& rb) { rb.freezeRotation = true; },
         [](const Rigidbody2D& rb, const Transform& t, Vec3, Vec3 right) {
             EXPECT_EQ(rb.angularVelocity, 0);
             EXPECT_NEAR((t.right() - right).Length(), 0, 1e-5);
         }},
        {"bodyType", [](Rigidbody2D& rb) { rb.gravityScale = 1; },
         [](Rigidbody2D& rb) { rb.bodyType = RigidbodyType2D::Kinematic; },
         [](const Rigidbody2D&, const Transform& t, Vec3 position, Vec3) {
             EXPECT_NEAR(t.position().y, position.y, 1e-4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = world().CreateObject("Puck");
        g->transform()->SetPosition({0, 5, 0});
        auto* rb = g->AddComponent<Rigidbody2D>();
        rb->gravityScale = 0;
        g->AddComponent<CircleCollider2D>();
        c.start(*rb);
        Steps(2);
        const Vec3 position = g->transform()->position(), right = g->transform()->right();
        c.change(*rb);
        Steps(30);
        c.check(*rb, *g->transform(), position, right);
        Destroy(g);
        Steps(1);
    }
}

TEST_F(Physics2DScene, SwitchingOffEndsContactsAndDestroyingDropsThem) {
    struct Case {
        const char* name;
        void (*apply)(GameObject*);
        Lines expected;
    };
    // Switching off gives both sides an exit at the next step; destroying gives none, not even to
    // the surviving ground.
    const Case cases[] = {
        {"collider off", [](GameObject* g) { g->GetComponent<Collider2D>()->enabled = false; },
         {"Ground exit Box", "Box exit Ground"}},
        {"deactivated", [](GameObject* g) { g->SetActive(false); }, {"Ground exit Box", "Box exit Ground"}},
        {"destroyed", [](GameObject* g) { Destroy(g); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* ground = Make("Ground", {0, -0.5f, 0}, false, {20, 1});
        GameObject* box = Make("Box", {0, 0.5f, 0}, true);
        StepsUntilLogged();
        ASSERT_EQ(Take(), (Lines{"Ground enter Box", "Box enter Ground"}));
        Ref<GameObject> keep(box);  // reads empty once destroyed (and freed)
        c.apply(box);
        Steps(1);
        EXPECT_EQ(Take(), c.expected);
        Destroy(ground);
        // Empty in the destroyed case, which avoids destroying the box twice.
        if (keep) Destroy(keep.get());
        // Lets the removals take effect before the next case reuses the names and places.
        Steps(1);
    }
}

TEST_F(Physics2DScene, AFailingCallbackIsLoggedAndTheOthersStillHear) {
    LogCapture logs;
    // The thrower comes first on its object, so the log after it must still hear.
    GameObject* ground = world().CreateObject("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider2D>()->size = {20, 1};
    ground->AddComponent<PhysThrower2D>();
    ground->AddComponent<PhysContactLog2D>();
    GameObject* box = Make("Box", {0, 0.55f, 0}, true);
    // Here the thrower comes after the log that Make added, the reverse of the ground's order.
    box->AddComponent<PhysThrower2D>();
    StepsUntilLogged();
    EXPECT_EQ(Take(), (Lines{"Ground enter Box", "Box enter Ground"}));
    EXPECT_TRUE(logs.Contains("OnCollisionEnter2D of PhysThrower2D on 'Ground' failed: boom", LogLevel::Error));
    EXPECT_TRUE(logs.Contains("OnCollisionEnter2D of PhysThrower2D on 'Box' failed: boom", LogLevel::Error));
}

TEST_F(Physics2DScene, ForcesAndGravityScale) {
    GameObject* g = world().CreateObject("Puck");
    auto* rb = g->AddComponent<Rigidbody2D>();
    // With gravity off, only the added forces change the velocity.
    rb->gravityScale = 0;
    rb->mass = 2;
    g->AddComponent<CircleCollider2D>();
    // An impulse is divided by mass alone: 10 / 2 = 5.
    rb->AddForce({10, 0}, ForceMode::Impulse);
    Steps(1);
    EXPECT_NEAR(rb->velocity.x, 5, 1e-4);
    // A force also scales with the step time: 20 / 2 * 0.02 = 0.2.
    rb->AddForce({0, 20}, ForceMode::Force);
    Steps(1);
    EXPECT_NEAR(rb->velocity.y, 0.2f, 1e-4);
    rb->gravityScale = 1;
    Steps(1);
    // Only gravity is added to the earlier 0.2: the force lasted a single step, or another 0.2
    // would show up here.
    EXPECT_NEAR(rb->velocity.y, 0.2f - 9.81f * Time::fixedDeltaTime(), 1e-4);
}

// The 2D module comes with the first 2D component switched on, not before:
// an engine without 2D physics has no 2D world stepping.
TEST_F(Physics2DScene, TheModuleComesWithTheFirst2DComponent) {
    EXPECT_EQ(eng().GetModule<Physics2DModule>(), nullptr);
    EXPECT_EQ(Physics2D::gravity(), (Vec2{0, -9.81f}));
    GameObject* g = world().CreateObject("Later");
    g->SetActive(false);
    g->AddComponent<BoxCollider2D>();
    Steps(1);
    EXPECT_EQ(eng().GetModule<Physics2DModule>(), nullptr) << "a collider switched off asks for nothing";
    g->SetActive(true);
    ASSERT_NE(eng().GetModule<Physics2DModule>(), nullptr);
    Physics2D::SetGravity({0, -2});
    EXPECT_EQ(Physics2D::gravity(), (Vec2{0, -2}));
}

namespace {
// Makes a falling 2D body when its object first touches something in 3D:
// the 2D module is then added from inside the 3D module's step.
class Spawn2DOnContact : public Component {
    ENGINE_OBJECT(Spawn2DOnContact, Component)
public:
    void OnCollisionEnter(const Collision&) override {
        if (spawned) return;
        spawned = world().CreateObject("Spawned");
        spawned->transform()->SetPosition({0, 10, 0});
        spawned->AddComponent<Rigidbody2D>();
        spawned->AddComponent<CircleCollider2D>();
    }
    World& world() { return *gameObject()->world(); }
    GameObject* spawned = nullptr;
};
ENGINE_REGISTER(Spawn2DOnContact) {}
}  // namespace

TEST_F(Physics2DScene, AModuleAddedInsideAStepStepsFromTheNextOne) {
    PhysicsModule::Install(eng());
    GameObject* floor = world().CreateObject("Floor");
    floor->AddComponent<BoxCollider>()->size = {10, 1, 10};
    GameObject* ball = world().CreateObject("Ball");
    ball->transform()->SetPosition({0, 1.5f, 0});
    ball->AddComponent<Rigidbody>();
    ball->AddComponent<SphereCollider>();
    auto* spawner = ball->AddComponent<Spawn2DOnContact>();
    for (int i = 0; i < 200 && !spawner->spawned; ++i) Steps(1);
    ASSERT_NE(spawner->spawned, nullptr);
    ASSERT_NE(eng().GetModule<Physics2DModule>(), nullptr);
    Steps(10);
    EXPECT_LT(spawner->spawned->transform()->position().y, 10 - 0.05f);
}
