// Hand-out and return from a filled pool: map and queue work only, no copying.
#include <benchmark/benchmark.h>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "framework/pooling/pooling_system.h"
#include "framework/registries.h"

namespace {

using Brastel::Pooling::PoolingSystem;

void BM_PoolHandOutAndReturn(benchmark::State& state) {
    engine::Engine eng;
    engine::Prefab prefab;
    prefab.NewObject("Bullet");
    Brastel::ResetRegistries();
    PoolingSystem::InitPool(&prefab, static_cast<int>(state.range(0)), false);
    for (auto _ : state) {
        engine::GameObject* g = PoolingSystem::GetObject(prefab);
        benchmark::DoNotOptimize(g);
        PoolingSystem::Pool(*g);
    }
    Brastel::ResetRegistries();
}
BENCHMARK(BM_PoolHandOutAndReturn)->Arg(16)->Arg(1024);

// Everything out, then everything back, as a wave of enemies would.
void BM_PoolWaveOf64(benchmark::State& state) {
    engine::Engine eng;
    engine::Prefab prefab;
    prefab.NewObject("Enemy");
    Brastel::ResetRegistries();
    PoolingSystem::InitPool(&prefab, 64, false);
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) benchmark::DoNotOptimize(PoolingSystem::GetObject(prefab));
        PoolingSystem::PoolEverything(prefab);
    }
    Brastel::ResetRegistries();
}
BENCHMARK(BM_PoolWaveOf64);

}  // namespace
