// Per-frame dispatch of a game state's systems against a plain loop of
// virtual calls over the same objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/tasks.h"
#include "framework/game_state.h"
#include "framework/game_system.h"
#include "support/plain_loop.h"
#include "engine/core/reflection.h"

namespace {

// The bodies only bump a counter, so nearly all the time measured is spent reaching them.
class CountingSystem : public Brastel::GameSystem, public Brastel::IUpdating, public Brastel::IFixedUpdating {
    ENGINE_OBJECT(CountingSystem, Brastel::GameSystem)
public:
    void OnUpdate() override { ++updates; }
    void OnFixedUpdate() override { ++fixed; }
    long updates = 0, fixed = 0;
};
ENGINE_REGISTER(CountingSystem) {}

// Members are destroyed in reverse order, so this hold on the state, which was given the component
// pointers, is dropped before the engine whose world made the components.
struct Setup {
    engine::Engine eng;
    std::vector<engine::Component*> comps;
    std::shared_ptr<Brastel::GameState> state;
    explicit Setup(int n) {
        for (int i = 0; i < n; ++i) comps.push_back(eng.world().CreateObject("s")->AddComponent<CountingSystem>());
        state = std::make_shared<Brastel::GameState>(Brastel::EGamestate::Game, false, std::vector<Brastel::EGamestate>{},
                                                     comps);
        // Activate leaves part of its work to a deferred task, so the queue is drained before any
        // timed loop runs over the update lists.
        state->Activate();
        engine::Tasks::Drain();  // the deferred restore of the update lists
    }
};

void BM_StateRunUpdate(benchmark::State& st) {
    Setup s(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        s.state->RunUpdate();
        s.state->RunFixedUpdate();
    }
    // Each object counts twice, for its update and its fixed update: 100 objects make 200 items
    // per iteration.
    st.SetItemsProcessed(st.iterations() * st.range(0) * 2);
}

void BM_PlainVirtualLoop(benchmark::State& st) {
    Setup s(static_cast<int>(st.range(0)));
    std::vector<Brastel::IUpdating*> u;
    std::vector<Brastel::IFixedUpdating*> f;
    for (auto* c : s.comps) {
        // The casts are done before timing, so the loop pays for the virtual calls alone. They
        // can't give null, as Setup adds only CountingSystem objects.
        u.push_back(dynamic_cast<Brastel::IUpdating*>(c));
        f.push_back(dynamic_cast<Brastel::IFixedUpdating*>(c));
    }
    for (auto _ : st) RunPlainLoop(u, f);
    st.SetItemsProcessed(st.iterations() * st.range(0) * 2);
}

}  // namespace

BENCHMARK(BM_StateRunUpdate)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_PlainVirtualLoop)->Arg(10)->Arg(100)->Arg(1000);
