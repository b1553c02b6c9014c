// The shipped binary as a whole process: its memory after the first frames
// of the game's scene, and with a heap of overlapping bodies added to that
// scene against the physics library alone holding the same bodies
// (probes/bullet_alone.cpp). Each iteration is one run of the program (its
// time: fork to exit); the figures are counters.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/json_fwd.h"
#include "support/process_probe.h"

namespace {

// A fresh preference folder for the runs of one benchmark.
struct TempFolder {
    std::string path;
    TempFolder() {
        char dir[] = "/tmp/crush_bench_run_XXXXXX";
        if (mkdtemp(dir)) path = dir;
    }
    ~TempFolder() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
};

bool Report(benchmark::State& st, const ProcessRun& run) {
    if (!run.ok) {
        st.SkipWithError(run.problem.c_str());
        return false;
    }
    st.SetIterationTime(run.seconds);
    return true;
}

// crush --headless --frames 3: the game's scene loaded and three frames played.
void BM_ProcessThreeFrames(benchmark::State& st) {
    TempFolder prefs;
    ProcessRun run;
    for (auto _ : st) {
        run = RunProcess({CRUSH_BINARY, "--headless", "--frames", "3", "--prefs", prefs.path});
        if (!Report(st, run)) return;
    }
    st.counters["vmdata_exit_MB"] = run.vmDataMB;
    st.counters["vm_most_MB"] = run.vmPeakMB;
    st.counters["resident_most_MB"] = run.vmHwmMB;
}

// From the fork before exec to the exit of `crush --frames 1`: headless
// (nothing drawn), or in a window when the benchmark runs where there is a
// display (under xvfb-run: Mesa's software GL). The time includes what
// follows the frame (the engine's teardown), so it bounds the first frame's.
void BM_ProcessFirstFrame(benchmark::State& st, bool window) {
    if (window && !std::getenv("DISPLAY")) {
        st.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    TempFolder prefs;
    for (auto _ : st) {
        std::vector<std::string> args{CRUSH_BINARY, "--frames", "1", "--prefs", prefs.path};
        if (!window) args.insert(args.begin() + 1, "--headless");
        if (!Report(st, RunProcess(args))) return;
    }
}
BENCHMARK_CAPTURE(BM_ProcessFirstFrame, headless, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProcessFirstFrame, window, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// scenes/game.json with `bodies` objects of one box collider and a Rigidbody
// each, all at the origin (every one touching every other), written beside
// nothing else: its templates are found in the asset folder.
std::string OverlapScene(const std::string& folder, int bodies) {
    std::ifstream in(CRUSH_SOURCE_DIR "/assets/scenes/game.json");
    engine::Json scene = engine::Json::parse(in);
    for (int i = 0; i < bodies; ++i)
        scene["objects"].push_back(engine::Json::parse(R"({"components":[{"class":"BoxCollider"},{"class":"Rigidbody"}]})"));
    const std::string path = folder + "/overlap" + std::to_string(bodies) + ".json";
    std::ofstream(path) << scene.dump();
    return path;
}

// The game's scene with N overlapping bodies for 30 frames, then the library
// alone with the same bodies for 30 steps, each against the same with none:
// what the N bodies add to each process.
void BM_ProcessOverlapMemory(benchmark::State& st) {
    TempFolder folder;
    const int n = static_cast<int>(st.range(0));
    const std::string none = OverlapScene(folder.path, 0), some = OverlapScene(folder.path, n);
    auto game = [&](const std::string& scene) {
        return RunProcess({CRUSH_BINARY, "--headless", "--frames", "30", "--prefs", folder.path, "--scene", scene});
    };
    auto alone = [&](int bodies) { return RunProcess({CRUSH_BULLET_ALONE, std::to_string(bodies)}); };
    ProcessRun gameNone, gameSome, aloneNone, aloneSome;
    for (auto _ : st) {
        gameNone = game(none);
        gameSome = game(some);
        aloneNone = alone(0);
        aloneSome = alone(n);
        for (const ProcessRun* r : {&gameNone, &gameSome, &aloneNone, &aloneSome})
            if (!r->ok) {
                st.SkipWithError(r->problem.c_str());
                return;
            }
        st.SetIterationTime(gameSome.seconds);
    }
    // Peak resident memory: the figure both processes reach while stepping
    // (the game's is gone by its exit, the library's is still held).
    const double gameGrowth = gameSome.vmHwmMB - gameNone.vmHwmMB;
    const double aloneGrowth = aloneSome.vmHwmMB - aloneNone.vmHwmMB;
    st.counters["game_resident_most_MB"] = gameSome.vmHwmMB;
    st.counters["game_vm_most_MB"] = gameSome.vmPeakMB;
    st.counters["library_resident_most_MB"] = aloneSome.vmHwmMB;
    st.counters["game_growth_MB"] = gameGrowth;
    st.counters["library_growth_MB"] = aloneGrowth;
    st.counters["growth_per_library"] = aloneGrowth > 0 ? gameGrowth / aloneGrowth : 0;
}

}  // namespace

BENCHMARK(BM_ProcessThreeFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessOverlapMemory)->Arg(100)->Arg(400)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
