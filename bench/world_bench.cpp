// Scene teardown and the engine's static facades.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"

namespace {

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// N copies of a drawn template (with the engine's modules installed), then
// the scene unload that a restart runs: every copy leaves the world's
// indices and is released. Expected linear in N.
void BM_WorldUnloadCopies(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    engine::Engine eng;
    eng.InstallModules();
    engine::Prefab prefab;
    engine::GameObject* proto = prefab.NewObject("Plate");
    proto->AddComponent<engine::MeshFilter>()->mesh = "box";
    proto->AddComponent<engine::MeshRenderer>();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) eng.world().Instantiate(*prefab.root());
        state.ResumeTiming();
        eng.world().UnloadScene();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_WorldUnloadCopies)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->ComputeStatistics("min", Min);

// One call of a facade: the current engine, then its state.
void BM_FacadeDeltaTime(benchmark::State& state) {
    engine::Engine eng;
    eng.clock().BeginFrame(1.0f / 60.0f);
    for (auto _ : state) benchmark::DoNotOptimize(engine::Time::deltaTime());
}
BENCHMARK(BM_FacadeDeltaTime)->ComputeStatistics("min", Min);

void BM_FacadeRandomValue(benchmark::State& state) {
    engine::Engine eng;
    for (auto _ : state) benchmark::DoNotOptimize(engine::Random::Value());
}
BENCHMARK(BM_FacadeRandomValue)->ComputeStatistics("min", Min);

// The same draw on the generator itself, for comparison.
void BM_GeneratorValue(benchmark::State& state) {
    engine::RandomGenerator g;
    for (auto _ : state) benchmark::DoNotOptimize(g.Value());
}
BENCHMARK(BM_GeneratorValue)->ComputeStatistics("min", Min);

}  // namespace
