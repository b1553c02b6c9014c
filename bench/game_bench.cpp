// Headless cost of real play (logic and physics, nothing drawn) and of a
// restart, on the game's own scene played by recorded input (the built-in
// player's play, fed back as a replay); the built-in player's own work a
// frame; and the conveyor with ten and a hundred times its plates.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/autoplayer.h"
#include "engine/core/engine.h"
#include "framework/bootstrap.h"
#include "game/destructible.h"
#include "game/plates.h"
#include "support/alloc_counter.h"
#include "support/game_scene.h"

namespace {

void BM_GamePlayFrame(benchmark::State& st) {
    GameScene g(GameScene::Player::Recorded);
    StartPhysicsCounters(g);
    for (auto _ : st) g.Frame();
    st.counters["levels"] = static_cast<double>(g.eng->sceneLoads() - 1);
    ReportPhysicsCounters(g, st);
}

void BM_GameRestart(benchmark::State& st) {
    GameScene g(GameScene::Player::Recorded);
    for (int i = 0; i < 30; ++i) g.Frame();
    size_t allocations = 0;
    for (auto _ : st) {
        testing_support::AllocationProbe probe;
        Brastel::Bootstrap::GameRestart(0);
        g.Frame();  // the old scene's last frame, then the load
        g.Frame();  // the first frame of the new scene
        allocations += probe.count();
    }
    // The restart call, the load and the new scene's first frame together.
    st.counters["allocs_per_restart"] = static_cast<double>(allocations) / static_cast<double>(st.iterations());
}

// The built-in player's look at the board and its answer, alone: each
// iteration times its BeginFrame (what the engine calls at the start of a
// frame), then runs the frame untimed, over the same play as above.
void BM_AutoplayerFrame(benchmark::State& st) {
    GameScene g(GameScene::Player::Nobody);
    Autoplayer player(*g.eng);
    size_t allocations = 0;
    for (auto _ : st) {
        size_t n = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            testing_support::AllocationProbe probe;
            player.BeginFrame();
            n = probe.count();
        }
        const auto end = std::chrono::steady_clock::now();
        st.SetIterationTime(std::chrono::duration<double>(end - start).count());
        allocations += n;
        g.Frame();
    }
    st.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(st.iterations());
    st.counters["levels"] = static_cast<double>(g.eng->sceneLoads() - 1);
}

// Nobody plays: the plates roll past the standing character and are replaced
// at the front as in the game. The argument multiplies the scene's plates;
// the extra ones are built by the game's own conveyor (its plate and object
// templates, its choice of objects), in line behind the others. Every plate
// moves at every step, as the conveyor's rule has it; the physics parks the
// bodies of those far from the character.
void BM_GameConveyor(benchmark::State& st) {
    GameScene g(GameScene::Player::Nobody);
    for (int i = 0; i < 10; ++i) g.Frame();  // into the Game state, the conveyor initialised
    Plates* plates = g.eng->world().FindObjectOfType<Plates>();
    const size_t base = plates->PlatesObjects.size();
    for (size_t i = base; i < base * static_cast<size_t>(st.range(0)); ++i) plates->BuildPlate();
    for (int i = 0; i < 60; ++i) g.Frame();
    StartPhysicsCounters(g);
    for (auto _ : st) g.Frame();
    st.counters["plates"] = static_cast<double>(plates->PlatesObjects.size());
    ReportPhysicsCounters(g, st);
}

// The conveyor with N objects on every plate instead of one: each plate's
// object is copied N - 1 times beside it, side by side across the plate
// (0.1 m apart, as close as the conveyor's own copies), for the whole row.
void BM_GameConveyorCrowded(benchmark::State& st) {
    GameScene g(GameScene::Player::Nobody);
    for (int i = 0; i < 10; ++i) g.Frame();
    Plates* plates = g.eng->world().FindObjectOfType<Plates>();
    const int n = static_cast<int>(st.range(0));
    // Each new plate gets its copies as the conveyor builds it: the front
    // plates are replaced during the run.
    auto crowd = [&] {
        for (const engine::Ref<engine::GameObject>& plate : plates->PlatesObjects) {
            if (!plate) continue;
            engine::Transform* point = plate->transform()->Find("Point");
            engine::GameObject* item = nullptr;
            int items = 0;
            for (engine::Transform* c : plate->transform()->children())
                if (c->gameObject()->GetComponent<Destructible>()) {
                    if (!item) item = c->gameObject();
                    ++items;
                }
            if (!item || !point || items >= n) continue;
            for (int k = items; k < n; ++k) {
                const float across = 0.1f * static_cast<float>((k + 1) / 2) * (k % 2 ? 1.0f : -1.0f);
                engine::Instantiate(*item, point->position() + engine::Vec3{across, 0, 0}, item->transform()->rotation(),
                                    plate->transform());
            }
        }
    };
    crowd();
    for (int i = 0; i < 60; ++i) {
        g.Frame();
        crowd();
    }
    StartPhysicsCounters(g);
    for (auto _ : st) {
        g.Frame();
        st.PauseTiming();
        crowd();
        st.ResumeTiming();
    }
    ReportPhysicsCounters(g, st);
}

}  // namespace

BENCHMARK(BM_GamePlayFrame)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutoplayerFrame)->Iterations(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameRestart)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameConveyorCrowded)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameConveyor)->Arg(1)->Arg(10)->Arg(100)->Iterations(3000)->Unit(benchmark::kMicrosecond);
