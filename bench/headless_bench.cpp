// A frame of the shipped headless binary: `crush --headless --autoplay`, built
// by the same command-line code (runner, headless platform, every module, the
// built-in player), stepped one frame at a time. Nothing is drawn, as in the
// binary without --screenshot; the preference store is a fresh folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/command_line_run.h"
#include "engine/core/log.h"
#include "framework/bootstrap.h"
#include "framework/pooling/pooling_system.h"
#include "support/alloc_counter.h"

namespace {

void BM_HeadlessPlayFrame(benchmark::State& st) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    Brastel::Bootstrap::ResetRegistry();
    Brastel::Pooling::PoolingSystem::ResetRegistry();
    char dir[] = "/tmp/crush_bench_prefs_XXXXXX";
    if (!mkdtemp(dir)) {
        st.SkipWithError("no temporary folder for the preferences");
        return;
    }
    Options opt;
    opt.headless = true;
    opt.autoplay = true;
    opt.seed = 7;
    opt.seedGiven = true;
    opt.frames = 1LL << 40;
    opt.prefs = dir;
    {
        CommandLineRun run(opt);
        if (run.Build(CRUSH_SOURCE_DIR "/assets") != 0) {
            st.SkipWithError("the game did not start");
            return;
        }
        engine::Runner& r = run.runner();
        // Into the first level: the loads and the first frames' starts are
        // a restart's cost (BM_GameRestart), not a frame's.
        for (int i = 0; i < 120; ++i) r.Step();
        const long long loads = r.engine().sceneLoads();
        size_t allocations = 0, allocatingFrames = 0, most = 0;
        for (auto _ : st) {
            testing_support::AllocationProbe probe;
            r.Step();
            const size_t n = probe.count();
            allocations += n;
            allocatingFrames += n > 0;
            most = std::max(most, n);
        }
        const double frames = static_cast<double>(st.iterations());
        st.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
        st.counters["allocating_frames"] = static_cast<double>(allocatingFrames) / frames;
        st.counters["allocs_most"] = static_cast<double>(most);
        st.counters["levels"] = static_cast<double>(r.engine().sceneLoads() - loads);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_HeadlessPlayFrame)->Iterations(10000)->Unit(benchmark::kMicrosecond);
