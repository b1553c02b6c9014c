// The contact-relaying components, named by a scene file and driven by the
// physics step: a body lands on the listener's solid collider and is lifted
// off, another falls through its trigger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics_module.h"
#include "framework/utilities/collision_listener.h"
#include "framework/utilities/collision_listener2d.h"
#include "support/engine_fixture.h"

using engine::Event;
using engine::GameObject;
using engine::Transform;

namespace {

using ListenerLines = std::vector<std::string>;

// The solid part of "Gate" sits at the origin, its trigger six units to the
// right. "Ball" drops onto the solid part; "Ghost" starts high above the
// trigger so it passes through only after the ball has landed. The ball
// carries a listener of its own with nothing subscribed.
constexpr const char* kScene3D = R"({"objects": [
  {"name": "Gate", "components": [
     {"class": "BoxCollider", "size": [2, 1, 2]},
     {"class": "BoxCollider", "center": [6, 0, 0], "size": [2, 2, 2], "isTrigger": true},
     {"class": "CollisionListener"}]},
  {"name": "Ball", "position": [0, 1.2, 0],
   "components": [{"class": "Rigidbody"}, {"class": "SphereCollider", "radius": 0.5},
                  {"class": "CollisionListener"}]},
  {"name": "Ghost", "position": [6, 8, 0],
   "components": [{"class": "Rigidbody"}, {"class": "SphereCollider", "radius": 0.25}]}
]})";

constexpr const char* kScene2D = R"({"objects": [
  {"name": "Gate", "components": [
     {"class": "BoxCollider2D", "size": [2, 1]},
     {"class": "BoxCollider2D", "offset": [6, 0], "size": [2, 2], "isTrigger": true},
     {"class": "CollisionListener2D"}]},
  {"name": "Ball", "position": [0, 1.2, 0],
   "components": [{"class": "Rigidbody2D"}, {"class": "CircleCollider2D", "radius": 0.5},
                  {"class": "CollisionListener2D"}]},
  {"name": "Ghost", "position": [6, 8, 0],
   "components": [{"class": "Rigidbody2D"}, {"class": "CircleCollider2D", "radius": 0.25}]}
]})";

template <class Listener>
struct Events {
    Event<Transform*> Listener::*event[4];
    const char* names[4];
};
const Events<Brastel::CollisionListener> k3D{
    {&Brastel::CollisionListener::CollisionEnterEvent, &Brastel::CollisionListener::CollisionExitEvent,
     &Brastel::CollisionListener::TriggerEnterEvent, &Brastel::CollisionListener::TriggetExitEvent},
    {"CollisionEnterEvent", "CollisionExitEvent", "TriggerEnterEvent", "TriggetExitEvent"}};
const Events<Brastel::CollisionListener2D> k2D{
    {&Brastel::CollisionListener2D::CollisionEnterEvent2D, &Brastel::CollisionListener2D::CollisionExitEvent2D,
     &Brastel::CollisionListener2D::TriggerEnterEvent2D, &Brastel::CollisionListener2D::TriggetExitEvent2D},
    {"CollisionEnterEvent2D", "CollisionExitEvent2D", "TriggerEnterEvent2D", "TriggetExitEvent2D"}};

class CollisionListenerScene : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::PhysicsModule::Install(eng());
    }

    template <class Listener>
    void Play(const char* scene, const Events<Listener>& ev) {
        WriteAsset("scene.json", scene);
        eng().LoadScenePathNow("scene.json");
        GameObject* gate = world().Find("Gate");
        ASSERT_NE(gate, nullptr);
        auto* listener = gate->GetComponent<Listener>();
        ASSERT_NE(listener, nullptr);
        GameObject* ball = world().Find("Ball");
        GameObject* ghost = world().Find("Ghost");

        // Two subscribers on every event, and a third on collision enter that
        // is taken off again: each event line shows who ran, in order.
        for (int i = 0; i < 4; ++i) {
            std::string name = ev.names[i];
            (listener->*ev.event[i]).Add(engine::Delegate<Transform*>::Lambda([this, name](Transform* t) {
                log_.push_back(name + " " + (t ? t->gameObject()->name() : "null"));
            }));
            (listener->*ev.event[i]).Add(engine::Delegate<Transform*>::Lambda([this](Transform*) {
                log_.back() += " +second";
            }));
        }
        auto removed = engine::Delegate<Transform*>::Lambda([this](Transform*) { log_.push_back("removed ran"); });
        (listener->*ev.event[0]).Add(removed);
        (listener->*ev.event[0]).Remove(removed);

        StepsUntil(1);
        ASSERT_EQ(log_.size(), 1u) << "the ball never landed";
        // Lift the ball clear of the gate and hold it there.
        ball->transform()->SetPosition({-20, 5, 0});
        ball->SetActive(false);
        StepsUntil(2);
        ball->SetActive(true);
        StepsUntil(4);
        EXPECT_EQ(log_, (ListenerLines{std::string(ev.names[0]) + " Ball +second",
                                       std::string(ev.names[1]) + " Ball +second",
                                       std::string(ev.names[2]) + " Ghost +second",
                                       std::string(ev.names[3]) + " Ghost +second"}));
        EXPECT_LT(ghost->transform()->position().y, -1);
    }

    void StepsUntil(size_t count, int limit = 400) {
        for (int i = 0; i < limit && log_.size() < count; ++i) Frames(1, engine::Time::fixedDeltaTime());
    }

    ListenerLines log_;
};

TEST_F(CollisionListenerScene, RelaysContactsOfTheSceneIn3D) { Play(kScene3D, k3D); }

TEST_F(CollisionListenerScene, RelaysContactsOfTheSceneIn2D) { Play(kScene2D, k2D); }

}  // namespace
