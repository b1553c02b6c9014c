// Headless cost of real play (logic and physics, nothing drawn) and of a
// restart, on the game's own scene with the built-in player at the controls.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/autoplayer.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/tasks.h"
#include "engine/core/time.h"
#include "framework/bootstrap.h"
#include "framework/pooling/pooling_system.h"

namespace {

struct Game {
    std::unique_ptr<engine::Engine> eng;
    Game() {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        // Each run starts as a new process would.
        Brastel::Bootstrap::ResetRegistry();
        Brastel::Pooling::PoolingSystem::ResetRegistry();
        eng = std::make_unique<engine::Engine>();
        engine::Assets::SetRoot(CRUSH_SOURCE_DIR "/assets");
        engine::Random::Seed(7);
        eng->InstallModules([](const std::string& name) { return name != "RenderModule"; });
        eng->AddModule(std::make_unique<Autoplayer>(*eng));
        eng->SetSceneList({"scenes/game.json"});
        eng->LoadSceneNow(0);
    }
    ~Game() { eng.reset(); }
};

void BM_GamePlayFrame(benchmark::State& st) {
    Game g;
    for (auto _ : st) g.eng->Frame(1.0f / 60.0f);
    st.counters["levels"] = static_cast<double>(g.eng->sceneLoads() - 1);
}

void BM_GameRestart(benchmark::State& st) {
    Game g;
    for (int i = 0; i < 30; ++i) g.eng->Frame(1.0f / 60.0f);
    for (auto _ : st) {
        Brastel::Bootstrap::GameRestart(0);
        g.eng->Frame(1.0f / 60.0f);  // the old scene's last frame, then the load
        g.eng->Frame(1.0f / 60.0f);  // the first frame of the new scene
    }
}

}  // namespace

BENCHMARK(BM_GamePlayFrame)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameRestart)->Iterations(50)->Unit(benchmark::kMillisecond);
