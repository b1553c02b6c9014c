/*
 * Checks the tap vibration component, the player collision signal and the engine's signal
 * template. Vibrations are counted both at a fake backend and in the engine's own record. The
 * signal tests add listeners, dispatch values and compare what was heard, including its order,
 * after listeners have been removed or added.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/haptics.h"
#include "extras/on_player_collision_signal.h"
#include "extras/vibration_ex.h"
#include "support/engine_fixture.h"

namespace {

// The haptics (backend and record) go with each test's engine.
class ExtrasSmall : public testing_support::EngineTest {};

TEST_F(ExtrasSmall, TapVibrateVibratesOnceAlsoWhenCalledByName) {
    int device = 0;
    // TapVibrate goes through the second callback, so the first can stay null.
    engine::Haptics::SetBackend({nullptr, [&] { ++device; }});
    engine::GameObject* g = world().CreateObject("Button");
    auto* v = g->AddComponent<VibrationEX>();
    v->TapVibrate();
    EXPECT_EQ(g->SendMessage("TapVibrate"), 1);
    EXPECT_EQ(device, 2);
    EXPECT_EQ(engine::Haptics::VibrateCount(), 2);
    EXPECT_TRUE(engine::Haptics::Played().empty());
}

class Bumper {
public:
    std::vector<std::string> hits;
    void OnHit(engine::Transform* t) { hits.push_back(t ? t->name() : "null"); }
};

// A plain function can't capture anything, so FreeListener writes through this pointer. It must be
// set before a dispatch reaches that function.
std::vector<std::string>* freeHits = nullptr;
void FreeListener(engine::Transform* t) { freeHits->push_back("free " + t->name()); }

TEST_F(ExtrasSmall, CollisionSignalCallsListenersInOrderAndRemovesThemByIdentity) {
    OnPlayerCollisionSignal signal;
    signal.Dispatch(nullptr);  // nobody listens: nothing happens
    engine::Transform* wall = world().CreateObject("Wall")->transform();
    Bumper a, b;
    std::vector<std::string> order;
    freeHits = &order;
    signal.AddListener(&a, &Bumper::OnHit);
    auto lambda = signal.AddListener([&](engine::Transform* t) { order.push_back("lambda " + t->name()); });
    signal.AddListener(&FreeListener);
    signal.AddListener(&b, &Bumper::OnHit);
    EXPECT_EQ(signal.ListenerCount(), 4u);
    signal.Dispatch(wall);
    EXPECT_EQ(order, (std::vector<std::string>{"lambda Wall", "free Wall"}));
    EXPECT_EQ(a.hits, std::vector<std::string>{"Wall"});

    // Removal needs what was added: object plus method, the handle returned for a lambda, or the
    // function itself. The listener on b shares its method with a and stays.
    signal.RemoveListener(&a, &Bumper::OnHit);
    signal.RemoveListener(lambda);
    signal.RemoveListener(&FreeListener);
    signal.RemoveListener(&a, &Bumper::OnHit);  // no longer there: nothing
    signal.Dispatch(wall);
    EXPECT_EQ(a.hits.size(), 1u);
    EXPECT_EQ(b.hits.size(), 2u);
    EXPECT_EQ(order.size(), 2u);
    signal.RemoveAllListeners();
    EXPECT_EQ(signal.ListenerCount(), 0u);
}

TEST_F(ExtrasSmall, ListenerAddedDuringDispatchHearsTheNextOne) {
    engine::Signal<int> signal;
    std::vector<int> heard;
    signal.AddListener([&](int v) {
        heard.push_back(v);
        // Added while 1 is being sent, so it first hears 2, after the older listeners, and records
        // 102. The test for 1 keeps the second dispatch from adding another.
        if (v == 1) signal.AddListener([&](int w) { heard.push_back(100 + w); });
    });
    signal.AddListener([&](int v) { heard.push_back(10 + v); });
    signal.Dispatch(1);
    signal.Dispatch(2);
    EXPECT_EQ(heard, (std::vector<int>{1, 11, 2, 12, 102}));
}

}  // namespace
