// The physics components through a scene and the engine loop: contact
// callbacks, triggers on objects moved by code, switching and destroying in
// the middle of contacts, forces, queries and a scene file.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/terrain.h"
#include "engine/physics/wheel_collider.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"

using namespace engine;

namespace {

std::vector<std::string>* contactJournal = nullptr;

// Writes every contact callback of its object to the contactJournal:
// "<object> <callback> <other object>".
class PhysContactLog : public Component {
    ENGINE_OBJECT(PhysContactLog, Component)
public:
    void OnCollisionEnter(const Collision& c) override { Note("enter", c.gameObject()); }
    void OnCollisionExit(const Collision& c) override { Note("exit", c.gameObject()); }
    void OnTriggerEnter(Collider& other) override { Note("trigger-enter", other.gameObject()); }
    void OnTriggerExit(Collider& other) override { Note("trigger-exit", other.gameObject()); }

private:
    void Note(const char* what, GameObject* other) {
        if (contactJournal)
            contactJournal->push_back(gameObject()->name() + " " + what + " " +
                                      (other ? other->name() : std::string("?")));
    }
};
ENGINE_REGISTER(PhysContactLog) {}

// Destroys whatever collides with its object.
class PhysDestroyOnContact : public Component {
    ENGINE_OBJECT(PhysDestroyOnContact, Component)
public:
    void OnCollisionEnter(const Collision& c) override { Destroy(c.gameObject()); }
};
ENGINE_REGISTER(PhysDestroyOnContact) {}

// Keeps what its first OnCollisionEnter was handed.
class PhysCollisionProbe : public Component {
    ENGINE_OBJECT(PhysCollisionProbe, Component)
public:
    Ref<GameObject> object;
    Collider* collider = nullptr;
    Rigidbody* body = nullptr;
    Vec3 point, normal;
    int count = -1;
    void OnCollisionEnter(const Collision& c) override {
        if (object) return;
        object.Reset(c.gameObject());
        collider = c.collider();
        body = c.rigidbody();
        point = c.point();
        normal = c.normal();
        count = c.contactCount();
    }
};
ENGINE_REGISTER(PhysCollisionProbe) {}

// Fails in every contact callback.
class PhysThrower : public Component {
    ENGINE_OBJECT(PhysThrower, Component)
public:
    void OnCollisionEnter(const Collision&) override { throw std::runtime_error("boom"); }
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("bang"); }
};
ENGINE_REGISTER(PhysThrower) {}

// Moves its object along +x by `step` metres in every FixedUpdate.
class PhysMover : public Component {
    ENGINE_OBJECT(PhysMover, Component)
public:
    float step = 0.1f;
    void FixedUpdate() override { transform()->Translate({step, 0, 0}); }
};
ENGINE_REGISTER(PhysMover) { t.Field("step", &PhysMover::step); }

class PhysicsScene : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PhysicsModule::Install(eng());
        contactJournal = &log_;
    }
    void TearDown() override {
        contactJournal = nullptr;
        EngineTest::TearDown();
    }
    // One physics step per frame.
    void Steps(int n) { Frames(n, Time::fixedDeltaTime()); }
    // Steps until the contactJournal grows (at most `limit` steps); the steps taken.
    int StepsUntilLogged(int limit = 200) {
        size_t before = log_.size();
        for (int i = 1; i <= limit; ++i) {
            Steps(1);
            if (log_.size() > before) return i;
        }
        return -1;
    }

    GameObject* Floor() {
        GameObject* g = world().CreateObject("Floor");
        g->transform()->SetPosition({0, -0.5f, 0});
        g->AddComponent<BoxCollider>()->size = {40, 1, 40};
        g->AddComponent<PhysContactLog>();
        return g;
    }
    GameObject* Box(const std::string& name, Vec3 pos, bool body = true) {
        GameObject* g = world().CreateObject(name);
        g->transform()->SetPosition(pos);
        if (body) g->AddComponent<Rigidbody>();
        g->AddComponent<BoxCollider>();
        g->AddComponent<PhysContactLog>();
        return g;
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log_);
        return out;
    }
    using Lines = std::vector<std::string>;
    std::vector<std::string> log_;
};

}  // namespace

TEST_F(PhysicsScene, CollisionsEnterInLandingOrderAndExitWhenApart) {
    Floor();
    GameObject* low = Box("Low", {0, 1, 0});
    Box("High", {3, 4, 0});
    StepsUntilLogged();
    // The floor's collider was created first, so it hears first.
    EXPECT_EQ(Take(), (Lines{"Floor enter Low", "Low enter Floor"}));
    StepsUntilLogged();
    EXPECT_EQ(Take(), (Lines{"Floor enter High", "High enter Floor"}));
    Steps(100);
    EXPECT_TRUE(log_.empty());

    // Moving the transform by code teleports the body.
    low->transform()->SetPosition({0, 10, 0});
    Steps(1);
    EXPECT_EQ(Take(), (Lines{"Floor exit Low", "Low exit Floor"}));
    EXPECT_GT(low->transform()->position().y, 9.9f);
}

TEST_F(PhysicsScene, CollisionNamesTheOtherBodyWithPointAndNormal) {
    GameObject* floor = Floor();
    // A body with its collider on a child: the other side is named by the body's object.
    GameObject* cart = world().CreateObject("Cart");
    cart->transform()->SetPosition({0, 2, 0});
    Rigidbody* rb = cart->AddComponent<Rigidbody>();
    GameObject* wheel = world().CreateObject("Wheel", cart->transform());
    wheel->transform()->SetLocalPosition({1, -0.5f, 0});
    wheel->AddComponent<SphereCollider>()->radius = 0.5f;

    auto* seen = floor->AddComponent<PhysCollisionProbe>();
    for (int i = 0; i < 100 && !seen->object; ++i) Steps(1);
    ASSERT_TRUE(seen->object);
    EXPECT_EQ(seen->object.get(), cart);
    EXPECT_EQ(seen->collider, wheel->GetComponent<Collider>());
    EXPECT_EQ(seen->body, rb);
    EXPECT_EQ(seen->collider->attachedRigidbody(), rb);
    EXPECT_EQ(seen->count, 1);
    EXPECT_NEAR(seen->normal.y, -1, 1e-3);  // from the wheel (the other side) down into the floor
    EXPECT_NEAR(seen->point.x, 1, 0.02f);
    EXPECT_NEAR(seen->point.y, 0, 0.03f);
}

// "Hips" is a trigger on a child of a plate moved by code in every
// FixedUpdate, sliding through a static "Zone"; with and without a kinematic
// Rigidbody on the plate.
TEST_F(PhysicsScene, TriggerOnObjectMovedByCodeEntersAndLeaves) {
    for (bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "kinematic plate" : "static plate");
        GameObject* plate = world().CreateObject("Plate");
        plate->transform()->SetPosition({-5, 0, 0});
        plate->AddComponent<PhysMover>()->step = 0.1f;
        if (kinematic) plate->AddComponent<Rigidbody>()->isKinematic = true;
        GameObject* hips = world().CreateObject("Hips", plate->transform());
        hips->transform()->SetLocalPosition({0, 1, 0});
        auto* sphere = hips->AddComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 0.5f;
        hips->AddComponent<PhysContactLog>();
        GameObject* zone = Box("Zone", {0, 1, 0}, false);

        int enterStep = StepsUntilLogged();
        EXPECT_EQ(Take(), (Lines{"Hips trigger-enter Zone", "Zone trigger-enter Hips"}));
        // Touching from x = -1.0 on: 40 moves of 0.1 from -5.
        EXPECT_NEAR(plate->transform()->position().x, -1.0f, 0.11f);
        int exitStep = StepsUntilLogged();
        EXPECT_EQ(Take(), (Lines{"Hips trigger-exit Zone", "Zone trigger-exit Hips"}));
        EXPECT_NEAR(plate->transform()->position().x, 1.0f, 0.11f);
        EXPECT_GT(enterStep, 0);
        EXPECT_GT(exitStep, 15);
        Destroy(plate);
        Destroy(zone);
        Steps(1);
        EXPECT_TRUE(log_.empty());
    }
}

TEST_F(PhysicsScene, SwitchingOffMidContactEndsItAtTheNextStep) {
    struct Case {
        const char* name;
        void (*apply)(GameObject*);
        Lines expected;
    };
    const Case cases[] = {
        {"collider off", [](GameObject* g) { g->GetComponent<Collider>()->enabled = false; },
         {"Floor exit Box", "Box exit Floor"}},
        {"object deactivated", [](GameObject* g) { g->SetActive(false); }, {"Floor exit Box", "Box exit Floor"}},
        {"object destroyed", [](GameObject* g) { Destroy(g); }, {}},
        {"collider destroyed", [](GameObject* g) { Destroy(g->GetComponent<Collider>()); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* floor = Floor();
        GameObject* box = Box("Box", {0, 0.5f, 0});
        Steps(2);
        ASSERT_EQ(Take(), (Lines{"Floor enter Box", "Box enter Floor"}));
        Ref<GameObject> keep(box);  // reads empty once destroyed (and freed)
        c.apply(box);
        Steps(1);
        EXPECT_EQ(Take(), c.expected);
        Steps(3);
        EXPECT_TRUE(log_.empty());
        Destroy(floor);
        if (keep) Destroy(keep.get());
        Steps(1);
    }
}

TEST_F(PhysicsScene, SwitchingBackOnStartsAFreshContact) {
    Floor();
    GameObject* box = Box("Box", {0, 0.5f, 0});
    box->GetComponent<Rigidbody>()->useGravity = false;
    Steps(2);
    Take();
    box->SetActive(false);
    Steps(1);
    EXPECT_EQ(Take(), (Lines{"Floor exit Box", "Box exit Floor"}));
    box->SetActive(true);
    Steps(1);
    EXPECT_EQ(Take(), (Lines{"Floor enter Box", "Box enter Floor"}));
}

TEST_F(PhysicsScene, DestroyingInACallbackSkipsTheDeadAndDeliversTheRest) {
    GameObject* floor = Floor();
    floor->AddComponent<PhysDestroyOnContact>();
    // Two boxes land in the same step; a third pair touches elsewhere then too.
    Ref<GameObject> a(Box("A", {0, 0.55f, 0}));
    Ref<GameObject> b(Box("B", {3, 0.55f, 0}));
    GameObject* shelf = Box("Shelf", {10, 5, 0}, false);
    Box("Cup", {10, 6.05f, 0});
    StepsUntilLogged();
    // The floor hears both (and destroys them); the dead boxes hear nothing;
    // the shelf and cup, after them in order, still hear each other.
    EXPECT_EQ(Take(), (Lines{"Floor enter A", "Floor enter B", "Shelf enter Cup", "Cup enter Shelf"}));
    EXPECT_FALSE(a);  // destroyed, and freed at the end of that frame
    EXPECT_FALSE(b);
    EXPECT_EQ(Find("A"), nullptr);
    Steps(5);
    EXPECT_TRUE(log_.empty());  // their contacts vanished: no exits
    (void)shelf;
}

TEST_F(PhysicsScene, AFailingCallbackIsLoggedAndTheOthersStillHear) {
    LogCapture logs;
    // The thrower comes first on its object, so the log after it must still hear.
    GameObject* floor = world().CreateObject("Floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
    floor->AddComponent<PhysThrower>();
    floor->AddComponent<PhysContactLog>();
    GameObject* hips = Box("Hips", {0, 0.4f, 0}, false);
    hips->GetComponent<Collider>()->isTrigger = true;
    hips->AddComponent<PhysThrower>();
    Box("Box", {3, 0.55f, 0});
    Steps(30);
    EXPECT_EQ(Take(), (Lines{"Floor trigger-enter Hips", "Hips trigger-enter Floor", "Floor enter Box",
                             "Box enter Floor"}));
    EXPECT_TRUE(logs.Contains("OnTriggerEnter of PhysThrower on 'Floor' failed: bang", LogLevel::Error));
    EXPECT_TRUE(logs.Contains("OnTriggerEnter of PhysThrower on 'Hips' failed: bang", LogLevel::Error));
    EXPECT_TRUE(logs.Contains("OnCollisionEnter of PhysThrower on 'Floor' failed: boom", LogLevel::Error));
}

TEST_F(PhysicsScene, ForceAndImpulseFollowTheirUnits) {
    struct Case {
        const char* name;
        ForceMode mode;
        float mass, amount, expected;
    };
    const Case cases[] = {
        {"10 N on 1 kg", ForceMode::Force, 1, 10, 0.2f},
        {"10 Ns on 2 kg", ForceMode::Impulse, 2, 10, 5},
        {"10 m/s2", ForceMode::Acceleration, 3, 10, 0.2f},
        {"2 m/s", ForceMode::VelocityChange, 3, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = world().CreateObject("Puck");
        auto* rb = g->AddComponent<Rigidbody>();
        rb->mass = c.mass;
        rb->useGravity = false;
        g->AddComponent<SphereCollider>();
        // Before the first step: the body doesn't exist yet, the force waits for it.
        rb->AddForce({c.amount, 0, 0}, c.mode);
        Steps(1);
        EXPECT_NEAR(rb->velocity.x, c.expected, 1e-5);
        EXPECT_NEAR(g->transform()->position().x, c.expected * Time::fixedDeltaTime(), 1e-5);
        // Once simulated, a force applies at the next step.
        rb->AddForce({c.amount, 0, 0}, c.mode);
        Steps(1);
        EXPECT_NEAR(rb->velocity.x, 2 * c.expected, 1e-5);
        Destroy(g);
        Steps(1);
    }
}

TEST_F(PhysicsScene, FieldsSetByCodeReachTheSimulation) {
    GameObject* g = world().CreateObject("Ball");
    auto* rb = g->AddComponent<Rigidbody>();
    g->AddComponent<SphereCollider>();
    rb->useGravity = false;
    rb->velocity = {0, 0, 3};
    Steps(10);
    EXPECT_NEAR(rb->velocity.z, 3, 1e-5);
    EXPECT_NEAR(g->transform()->position().z, 0.6f, 1e-4);
    rb->useGravity = true;
    Steps(1);
    EXPECT_NEAR(rb->velocity.y, -9.81f * Time::fixedDeltaTime(), 1e-4);
    rb->isKinematic = true;
    Vec3 held = g->transform()->position();
    Steps(5);
    EXPECT_EQ(g->transform()->position(), held);
}

namespace {

// Along +z: an ignore-raycast box, a trigger, a plain box and a body whose
// collider is on a child.
struct CastSetup {
    GameObject *ignored, *trigger, *plain, *body, *child;
};
CastSetup BuildCastScene(World& w) {
    CastSetup s;
    auto box = [&](const char* name, float z, int layer) {
        GameObject* g = w.CreateObject(name);
        g->transform()->SetPosition({0, 0, z});
        g->SetLayer(layer);
        g->AddComponent<BoxCollider>();
        return g;
    };
    s.ignored = box("Ignored", 2, kIgnoreRaycastLayer);
    s.trigger = box("Trigger", 4, 0);
    s.trigger->GetComponent<Collider>()->isTrigger = true;
    s.plain = box("Plain", 6, 0);
    s.body = w.CreateObject("Body");
    s.body->transform()->SetPosition({0, 0, 10});
    s.body->AddComponent<Rigidbody>()->isKinematic = true;
    s.child = w.CreateObject("Child", s.body->transform());
    s.child->transform()->SetLocalPosition({0, 0, 1});
    s.child->SetLayer(5);
    s.child->AddComponent<BoxCollider>();
    return s;
}

}  // namespace

TEST_F(PhysicsScene, RaycastsFollowMasksAndTriggerRules) {
    // Queried before any physics step: new colliders are already there.
    CastSetup s = BuildCastScene(world());
    struct Case {
        const char* name;
        uint32_t mask;
        QueryTriggerInteraction triggers;
        bool globalHitsTriggers;
        GameObject* expected;
        float distance;
    };
    const Case cases[] = {
        {"default mask, global rule hits triggers", kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, true,
         s.trigger, 3.5f},
        {"global rule off", kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, false, s.plain, 5.5f},
        {"ignore triggers", kDefaultRaycastLayers, QueryTriggerInteraction::Ignore, true, s.plain, 5.5f},
        {"collide overrides the global rule", kDefaultRaycastLayers, QueryTriggerInteraction::Collide, false,
         s.trigger, 3.5f},
        {"every layer", kAllLayers, QueryTriggerInteraction::Ignore, true, s.ignored, 1.5f},
        {"layer 5 only", 1u << 5, QueryTriggerInteraction::Collide, true, s.child, 10.5f},
        {"nothing on layer 7", 1u << 7, QueryTriggerInteraction::Collide, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is this test's engine's: it goes with the fixture.
        Physics::SetQueriesHitTriggers(c.globalHitsTriggers);
        RaycastHit hit;
        bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, c.mask, c.triggers);
        ASSERT_EQ(got, c.expected != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider->gameObject(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3);
        EXPECT_NEAR(hit.normal.z, -1, 1e-4);
    }
    Physics::SetQueriesHitTriggers(true);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, 1u << 5));
    EXPECT_EQ(hit.rigidbody, s.body->GetComponent<Rigidbody>());
    EXPECT_EQ(hit.transform(), s.body->transform());
    EXPECT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 5.6f}, hit, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject(), s.plain);
    EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 5.4f}, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 5.4f, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore));

    // Switched off and destroyed colliders stop being hit once physics has seen it.
    s.plain->GetComponent<Collider>()->enabled = false;
    Destroy(s.body);
    Steps(1);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore));
}

TEST_F(PhysicsScene, SceneFileWithAFloorThatDestroysWhatHitsIt) {
    WriteAsset("scenes/drop.json", R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0],
         "components": [{"class": "BoxCollider", "size": [20, 1, 20]}, {"class": "PhysDestroyOnContact"}]},
        {"name": "Box", "position": [0, 3, 0], "rotation": [0, 30, 0],
         "components": [{"class": "Rigidbody", "mass": 2, "drag": 0},
                        {"class": "BoxCollider", "size": [1, 1, 1]}, {"class": "PhysContactLog"}]}
    ]})");
    LogCapture errors;
    eng().LoadScenePathNow("scenes/drop.json");
    GameObject* box = Find("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetComponent<Rigidbody>()->mass, 2);
    Ref<GameObject> watch(box);
    float lastY = box->transform()->position().y;
    int steps = 0;
    while (watch && steps < 200) {
        lastY = watch->transform()->position().y;
        Steps(1);
        ++steps;
    }
    EXPECT_FALSE(watch);  // gone on first contact
    EXPECT_NEAR(lastY, 0.5f, 0.25f);  // it was falling onto the floor then
    EXPECT_EQ(Find("Box"), nullptr);
    EXPECT_TRUE(log_.empty());  // destroyed before its own callback
    Steps(3);
    EXPECT_FALSE(errors.Contains("failed"));
}

// Overlapping bodies cost the library memory with the square of their
// number: a file that asks for more than the stated count at once is refused
// whole, naming the first object past it; one at the count loads.
TEST_F(PhysicsScene, SceneFileOverTheBodyLimitIsRefused) {
    auto scene = [](size_t bodies) {
        std::string objects = R"({"name": "Plain"})";
        for (size_t i = 0; i < bodies; ++i)
            objects += i % 2 ? R"(, {"components": [{"class": "BoxCollider"}, {"class": "Rigidbody"}]})"
                             : R"(, {"children": [{"components": [{"class": "SphereCollider"}]}]})";
        return R"({"objects": [)" + objects + "]}";
    };
    const size_t limit = PhysicsModule::kMaxSceneBodies;
    WriteAsset("scenes/full.json", scene(limit));
    eng().LoadScenePathNow("scenes/full.json");
    EXPECT_EQ(world().ObjectCount(), 1 + limit + limit / 2);

    WriteAsset("scenes/over.json", scene(limit + 1));
    try {
        eng().LoadScenePathNow("scenes/over.json");
        FAIL() << "a scene over the limit loaded";
    } catch (const LoadError& e) {
        // The entry after "Plain" and `limit` bodies holds the next body in its child.
        EXPECT_EQ(std::string(e.what()), "scenes/over.json: /objects/" + std::to_string(limit + 1) +
                                             "/children/0: more than " + std::to_string(limit) +
                                             " objects with a collider or a Rigidbody in one scene; this is number " +
                                             std::to_string(limit + 1));
    }
    EXPECT_EQ(Find("Plain"), nullptr) << "nothing of the refused file stays";
}

TEST_F(PhysicsScene, MovedPlatesCarryAndPushWhatRestsOnThem) {
    // A kinematic plate with a child deck, moved by code each step: its box rides along.
    GameObject* plate = world().CreateObject("Plate");
    plate->AddComponent<Rigidbody>()->isKinematic = true;
    plate->AddComponent<PhysMover>()->step = 0.02f;
    GameObject* deck = world().CreateObject("Deck", plate->transform());
    deck->transform()->SetLocalPosition({0, -0.5f, 0});
    deck->AddComponent<BoxCollider>()->size = {6, 1, 6};
    GameObject* rider = Box("Rider", {0, 0.5f, 0});
    Steps(50);
    EXPECT_NEAR(rider->transform()->position().x, plate->transform()->position().x, 0.1f);
    EXPECT_GT(rider->transform()->position().x, 0.8f);

    // A static wall moved by code into a resting (asleep) box shoves it.
    Floor();
    GameObject* crate = Box("Crate", {12, 0.5f, 0});
    Steps(150);
    ASSERT_TRUE(crate->GetComponent<Rigidbody>()->IsSleeping());
    GameObject* wall = Box("Wall", {10, 0.5f, 0}, false);
    for (int i = 0; i < 30; ++i) {
        wall->transform()->Translate({0.05f, 0, 0});
        Steps(1);
    }
    EXPECT_GT(crate->transform()->position().x, 12.3f);
}

TEST_F(PhysicsScene, CollidersMoveToARigidbodyAddedLater) {
    Floor();
    GameObject* g = Box("Late", {0, 2, 0}, false);
    GameObject* child = world().CreateObject("Arm", g->transform());
    child->transform()->SetLocalPosition({1, 0, 0});
    child->AddComponent<SphereCollider>();
    Steps(5);
    EXPECT_EQ(g->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    EXPECT_EQ(g->transform()->position().y, 2);  // static so far
    auto* rb = g->AddComponent<Rigidbody>();
    Steps(1);
    EXPECT_EQ(g->GetComponent<Collider>()->attachedRigidbody(), rb);
    EXPECT_EQ(child->GetComponent<Collider>()->attachedRigidbody(), rb);
    float ball = 4.0f / 3 * kPi * 0.125f;
    EXPECT_NEAR(rb->centerOfMass.x, ball / (1 + ball), 1e-3);  // box and ball, by volume
    StepsUntilLogged();
    // Both colliders land; the arm's contact goes to the body's object.
    EXPECT_EQ(Take(), (Lines{"Floor enter Late", "Late enter Floor", "Floor enter Late", "Late enter Floor"}));
    // Gone again: the colliders are static once more, where the body left them.
    Destroy(rb);
    Steps(2);
    Vec3 p = g->transform()->position();
    Steps(10);
    EXPECT_EQ(g->transform()->position(), p);
    EXPECT_EQ(g->GetComponent<Collider>()->attachedRigidbody(), nullptr);
}

// The physics looks again only at what changed since the last step: each
// kind of change by code must still reach it. A static box at the origin (on
// a holder) seen by a ray along +x from x = -10.
TEST_F(PhysicsScene, ColliderChangesByCodeReachTheSimulation) {
    struct Case {
        const char* name;
        void (*apply)(GameObject* holder, GameObject* box);
        float distance;  // of the hit; < 0 for a miss
    };
    const Case cases[] = {
        {"resized", [](GameObject*, GameObject* b) { b->GetComponent<BoxCollider>()->size = {3, 1, 1}; }, 8.5f},
        {"moved", [](GameObject*, GameObject* b) { b->transform()->SetPosition({2, 0, 0}); }, 11.5f},
        {"holder moved", [](GameObject* h, GameObject*) { h->transform()->SetPosition({-1, 0, 0}); }, 8.5f},
        {"holder scaled", [](GameObject* h, GameObject*) { h->transform()->SetLocalScale({2, 2, 2}); }, 9},
        {"resized while its holder moves",
         [](GameObject* h, GameObject* b) {
             h->transform()->SetPosition({-1, 0, 0});
             b->GetComponent<BoxCollider>()->size = {3, 1, 1};
         },
         7.5f},
        {"turned trigger", [](GameObject*, GameObject* b) { b->GetComponent<Collider>()->isTrigger = true; }, -1},
        {"switched off", [](GameObject*, GameObject* b) { b->GetComponent<Collider>()->enabled = false; }, -1},
        {"holder deactivated", [](GameObject* h, GameObject*) { h->SetActive(false); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* holder = world().CreateObject("Holder");
        GameObject* box = Box("Box", {0, 0, 0}, false);
        box->transform()->SetParent(holder->transform());
        Steps(2);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit, 100, kAllLayers, QueryTriggerInteraction::Ignore));
        EXPECT_NEAR(hit.distance, 9.5f, 1e-3);
        c.apply(holder, box);
        Steps(1);
        bool got = Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit, 100, kAllLayers, QueryTriggerInteraction::Ignore);
        EXPECT_EQ(got, c.distance >= 0);
        if (got) {
            EXPECT_NEAR(hit.distance, c.distance, 1e-3);
        }
        Destroy(holder);
        Steps(1);
    }
}

TEST_F(PhysicsScene, ReparentedColliderFindsItsBodyAgain) {
    GameObject* cart = world().CreateObject("Cart");
    cart->transform()->SetPosition({5, 0, 0});
    auto* rb = cart->AddComponent<Rigidbody>();
    rb->useGravity = false;
    GameObject* box = Box("Box", {0, 0, 0}, false);
    Steps(2);
    EXPECT_EQ(box->GetComponent<Collider>()->attachedRigidbody(), nullptr);

    box->transform()->SetParent(cart->transform());
    Steps(1);
    EXPECT_EQ(box->GetComponent<Collider>()->attachedRigidbody(), rb);
    // It moves with the cart now.
    rb->velocity = {0, 0, 10};
    Steps(10);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 2}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, box->GetComponent<Collider>());

    box->transform()->SetParent(nullptr);
    Steps(1);
    EXPECT_EQ(box->GetComponent<Collider>()->attachedRigidbody(), nullptr);
}

TEST_F(PhysicsScene, TerrainHoldsBodiesAndReportsBadGrids) {
    GameObject* land = world().CreateObject("Land");
    land->transform()->SetPosition({-10, 1, -10});
    auto* terrain = land->AddComponent<Terrain>();
    terrain->size = {20, 4, 20};
    terrain->SetHeights(3, {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1});  // rising along +z
    land->AddComponent<TerrainCollider>();
    EXPECT_EQ(Terrain::activeTerrain(), terrain);
    EXPECT_NEAR(terrain->SampleHeight({3, 50, 0}), 2, 1e-5);
    EXPECT_NEAR(terrain->SampleHeight({3, 50, 100}), 4, 1e-5);  // beyond the far edge
    // Rises 4 m over 20 m along z.
    Vec3 n = terrain->GetInterpolatedNormal(0.5f, 0.5f);
    Vec3 slope = Vec3{0, 1, -0.2f}.Normalized();
    EXPECT_NEAR(Distance(n, slope), 0, 1e-5);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({2, 20, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, land->GetComponent<Collider>());
    EXPECT_NEAR(hit.point.y, 1 + 2, 1e-3);

    LogCapture logs;
    GameObject* broken = world().CreateObject("Broken");
    auto* bad = broken->AddComponent<Terrain>();
    bad->SetHeights(3, {0, 0, 0});
    broken->AddComponent<TerrainCollider>();
    Steps(2);
    EXPECT_TRUE(logs.Contains("TerrainCollider on 'Broken'", LogLevel::Error));
    EXPECT_TRUE(logs.Contains("3 heights for resolution 3"));
    EXPECT_EQ(bad->SampleHeight({0, 0, 0}), 0);
}

TEST_F(PhysicsScene, WheelCollidersDriveAndBrakeTheirBody) {
    Floor()->GetComponent<BoxCollider>()->size = {400, 1, 400};
    GameObject* car = world().CreateObject("Car");
    car->transform()->SetPosition({0, 1.2f, 0});
    auto* rb = car->AddComponent<Rigidbody>();
    rb->mass = 1000;
    car->AddComponent<BoxCollider>()->size = {1.8f, 0.5f, 4};
    std::vector<WheelCollider*> wheels;
    for (Vec3 at : {Vec3{-0.9f, -0.3f, 1.4f}, Vec3{0.9f, -0.3f, 1.4f}, Vec3{-0.9f, -0.3f, -1.4f},
                    Vec3{0.9f, -0.3f, -1.4f}}) {
        GameObject* w = world().CreateObject("Wheel", car->transform());
        w->transform()->SetLocalPosition(at);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.4f;
        wheels.push_back(wc);
    }
    Steps(100);
    for (WheelCollider* w : wheels) {
        EXPECT_TRUE(w->isGrounded());
        EXPECT_EQ(w->attachedRigidbody(), rb);
        Vec3 p;
        Quat q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.4f, 0.02f);
    }
    for (WheelCollider* w : wheels) w->motorTorque = 600;
    Steps(100);
    EXPECT_GT(rb->velocity.z, 2);
    for (WheelCollider* w : wheels) {
        w->motorTorque = 0;
        w->brakeTorque = 3000;
    }
    Steps(150);
    EXPECT_LT(rb->velocity.Length(), 0.1f);
}

// A kinematic bar far from everything dynamic leaves the library's world
// (it is parked) and comes back, in time, whatever brings it near or changes
// it: a move, a change inside it, losing its kinematic flag, a cast.
struct ParkingCase {
    const char* name;
    void (*act)(GameObject* bar);
    // What must follow within 100 steps of the act.
    enum { HitsTheBox, Falls, SensesThePost } expect;
};

class PhysicsParking : public PhysicsScene, public testing::WithParamInterface<ParkingCase> {};

TEST_P(PhysicsParking, AFarGroupIsParkedAndComesBackInTime) {
    Floor();
    GameObject* box = Box("Box", {0, 0.5f, 0});
    box->GetComponent<Rigidbody>()->useGravity = false;
    GameObject* bar = world().CreateObject("Bar");
    bar->transform()->SetPosition({-40, 0.5f, 0});
    bar->AddComponent<Rigidbody>()->isKinematic = true;
    bar->AddComponent<PhysContactLog>();
    GameObject* arm = world().CreateObject("Arm", bar->transform());
    arm->AddComponent<BoxCollider>();
    // A static post where the bar stands: bar and post never meet while both
    // are solid.
    Box("Post", {-40, 0.5f, 0}, false);
    PhysicsModule& physics = *eng().GetModule<PhysicsModule>();
    Steps(10);
    Take();
    ASSERT_EQ(physics.ParkedBodies(), 2u);

    GetParam().act(bar);
    bool hit = false;
    for (int i = 0; i < 100 && !hit; ++i) {
        Steps(1);
        const char* want = GetParam().expect == ParkingCase::SensesThePost ? "Bar trigger-enter Post" : "Box enter Bar";
        for (const std::string& l : Take()) hit = hit || l == want;
        if (GetParam().expect == ParkingCase::Falls) {
            EXPECT_LT(bar->transform()->position().y, 0.5f) << "falls at the first step";
            return;
        }
    }
    EXPECT_TRUE(hit);
    // The bar is back; the post, far from everything, stays out.
    if (GetParam().expect == ParkingCase::HitsTheBox) {
        EXPECT_EQ(physics.ParkedBodies(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsParking,
    testing::Values(
        ParkingCase{"MovedNearAStepAtATime",
                    [](GameObject* bar) { bar->AddComponent<PhysMover>()->step = 0.5f; }, ParkingCase::HitsTheBox},
        ParkingCase{"MovedNearInOneJump",
                    [](GameObject* bar) { bar->transform()->SetPosition({-0.9f, 0.5f, 0}); }, ParkingCase::HitsTheBox},
        ParkingCase{"ItsChildMovedOntoTheBox",
                    [](GameObject* bar) { bar->transform()->GetChild(0)->SetLocalPosition({40.5f, 0, 0}); },
                    ParkingCase::HitsTheBox},
        ParkingCase{"MadeDynamic", [](GameObject* bar) { bar->GetComponent<Rigidbody>()->isKinematic = false; },
                    ParkingCase::Falls},
        ParkingCase{"ItsColliderMadeATrigger",
                    [](GameObject* bar) {
                        bar->transform()->GetChild(0)->gameObject()->GetComponent<BoxCollider>()->isTrigger = true;
                    },
                    ParkingCase::SensesThePost}),
    [](const testing::TestParamInfo<ParkingCase>& i) { return std::string(i.param.name); });

TEST_F(PhysicsScene, CastsFindParkedBodies) {
    Box("Box", {0, 0.5f, 0});
    GameObject* wall = Box("Wall", {-40, 0.5f, 0}, false);
    Steps(10);
    ASSERT_GT(eng().GetModule<PhysicsModule>()->ParkedBodies(), 0u);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-40, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), wall);
    // Back in the world for the cast; parked again within a few steps.
    Steps(10);
    EXPECT_GT(eng().GetModule<PhysicsModule>()->ParkedBodies(), 0u);
}
