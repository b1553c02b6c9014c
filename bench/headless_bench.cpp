// A frame of the shipped headless binary: `crush --headless --autoplay`, built
// by the same command-line code (runner, headless platform, every module, the
// built-in player), stepped one frame at a time. Nothing is drawn, as in the
// binary without --screenshot; the preference store is a fresh folder.
// BM_HeadlessDrawnFrame: the same with the renderer's CPU side drawing each
// frame (draw list, mesh plan, text layout, 2D geometry) on a device without
// a GPU, as a window's frame before the GL calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/command_line_run.h"
#include "engine/core/log.h"
#include "engine/render/render_module.h"
#include "support/alloc_counter.h"
#include "support/shipped_scene.h"
#include "support/steady_frames.h"
#include "framework/registries.h"

namespace {

void PlayHeadlessFrames(benchmark::State& st, bool drawing) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    Brastel::ResetRegistries();
    char dir[] = "/tmp/crush_bench_prefs_XXXXXX";
    if (!mkdtemp(dir)) {
        st.SkipWithError("no temporary folder for the preferences");
        return;
    }
    Options opt = testing_support::HeadlessAutoplay(dir);
    {
        CommandLineRun run(opt);
        if (run.Build(CRUSH_SOURCE_DIR "/assets") != 0) {
            st.SkipWithError("the game did not start");
            return;
        }
        engine::Runner& r = run.runner();
        if (drawing) {
            auto* render = r.engine().GetModule<engine::RenderModule>();
            if (!render) {
                st.SkipWithError("no render module");
                return;
            }
            render->SetDrawing(true);
        }
        // Into the first level: the loads and the first frames' starts are
        // a restart's cost (BM_GameRestart), not a frame's.
        for (int i = 0; i < 120; ++i) r.Step();
        const long long loads = r.engine().sceneLoads();
        size_t allocations = 0, allocatingFrames = 0, most = 0;
        testing_support::SteadyFrames sorted(r.engine());
        for (auto _ : st) {
            sorted.Before();
            size_t n = 0;
            {
                testing_support::AllocationProbe probe;
                r.Step();
                n = probe.count();
            }
            sorted.After(n, r.framesRun());
            allocations += n;
            allocatingFrames += n > 0;
            most = std::max(most, n);
        }
        sorted.Finish();
        const double frames = static_cast<double>(st.iterations());
        st.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
        st.counters["allocating_frames"] = static_cast<double>(allocatingFrames) / frames;
        st.counters["allocs_most"] = static_cast<double>(most);
        // The frames of play (spawning, clean-up and levels' ends included),
        // those of the restarts, and the levels' ends alone
        // (support/steady_frames.h).
        st.counters["play_allocs_most"] = static_cast<double>(sorted.playMost);
        st.counters["play_allocating_frames"] = static_cast<double>(sorted.allocatingPlayFrames);
        st.counters["restart_frames"] = static_cast<double>(sorted.restartFrames);
        st.counters["end_frames"] = static_cast<double>(sorted.levelEndFrames);
        st.counters["end_allocs"] = static_cast<double>(sorted.levelEndAllocations);
        st.counters["restart_allocs_mean"] =
            sorted.restartFrames ? static_cast<double>(sorted.restartAllocations) / sorted.restartFrames : 0;
        st.counters["levels"] = static_cast<double>(r.engine().sceneLoads() - loads);
    }
    std::filesystem::remove_all(dir);
}

void BM_HeadlessPlayFrame(benchmark::State& st) { PlayHeadlessFrames(st, false); }
void BM_HeadlessDrawnFrame(benchmark::State& st) { PlayHeadlessFrames(st, true); }

}  // namespace

BENCHMARK(BM_HeadlessPlayFrame)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadlessDrawnFrame)->Iterations(10000)->Unit(benchmark::kMicrosecond);
