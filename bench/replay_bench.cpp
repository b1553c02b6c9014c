// What recording a replay costs on the real game: frames of play with the
// recorder attached (input lines, frame times, a checkpoint every 60 frames)
// against the same frames without, and one checkpoint on its own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/autoplayer.h"
#include "app/run_dump.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/tasks.h"
#include "engine/core/time.h"
#include "engine/platform/replay.h"
#include "framework/bootstrap.h"
#include "framework/pooling/pooling_system.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The game scene played by the built-in player, as the shipped program runs it headless.
struct Game {
    std::unique_ptr<engine::Engine> eng;
    Game() {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        engine::Assets::SetRoot(CRUSH_SOURCE_DIR "/assets");
        engine::Prefs::OpenMemory();
        engine::Random::Seed(7);
        engine::Time::Reset();
        engine::Tasks::Clear();
        engine::Input::Reset();
        engine::Screen::SetSize(1080, 1920);
        Brastel::Bootstrap::ResetRegistry();
        Brastel::Pooling::PoolingSystem::ResetRegistry();
        eng = std::make_unique<engine::Engine>();
        eng->InstallModules([](const std::string& name) { return name != "RenderModule"; });
        eng->AddModule(std::make_unique<Autoplayer>());
        eng->SetSceneList({"scenes/game.json"});
        eng->LoadSceneNow(0);
    }
    ~Game() {
        eng.reset();
        engine::Tasks::Clear();
        engine::Assets::Clear();
    }
};

engine::ReplayHeader Header() {
    engine::ReplayHeader h;
    h.build = engine::BuildIdentity();
    h.platform = "headless";
    h.scenes = {"scenes/game.json"};
    h.seed = 7;
    h.width = 1080;
    h.height = 1920;
    return h;
}

// `record`: with the recorder, as --record runs it (into memory here, so the
// figure is the recorder's work and not the disk's).
void PlayFrames(benchmark::State& st, bool record) {
    Game g;
    std::string out;
    out.reserve(1 << 22);
    std::unique_ptr<engine::ReplayRecorder> rec;
    if (record)
        rec = std::make_unique<engine::ReplayRecorder>(Header(), GameRecords(),
                                                       [&out](const std::string& line) { out += line; });
    long long frame = 0;
    for (auto _ : st) {
        if (rec) rec->FrameStarts(frame, kDt);
        g.eng->Frame(kDt);
        ++frame;
        if (rec) rec->FrameEnded(frame, g.eng->world());
        // The same 10,000 frames of play every repetition; the text is kept to a
        // recording's own size.
        if (out.size() > (1u << 21)) out.clear();
    }
    st.counters["levels"] = static_cast<double>(g.eng->sceneLoads() - 1);
}

void BM_ReplayPlayFrame(benchmark::State& st) { PlayFrames(st, false); }
void BM_ReplayPlayFrameRecorded(benchmark::State& st) { PlayFrames(st, true); }

// One checkpoint mid-level: the state hashed and written as its line.
void BM_ReplayCheckpoint(benchmark::State& st) {
    Game g;
    for (int i = 0; i < 600; ++i) g.eng->Frame(kDt);
    const engine::StateRecords records = GameRecords();
    engine::StateSnapshot previous = engine::StateSnapshot::Take(g.eng->world(), records);
    g.eng->Frame(kDt);
    size_t bytes = 0;
    for (auto _ : st) {
        engine::StateSnapshot now = engine::StateSnapshot::Take(g.eng->world(), records);
        bytes = now.ToJson(601, &previous).dump().size();
        benchmark::DoNotOptimize(bytes);
    }
    st.counters["objects"] = static_cast<double>(previous.objects.size());
    st.counters["line bytes"] = static_cast<double>(bytes);
}

// The hash alone, without writing the line.
void BM_ReplayStateHash(benchmark::State& st) {
    Game g;
    for (int i = 0; i < 600; ++i) g.eng->Frame(kDt);
    const engine::StateRecords records = GameRecords();
    for (auto _ : st) benchmark::DoNotOptimize(engine::StateSnapshot::Take(g.eng->world(), records).hash);
}

}  // namespace

BENCHMARK(BM_ReplayPlayFrame)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayPlayFrameRecorded)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayCheckpoint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayStateHash)->Unit(benchmark::kMicrosecond);
