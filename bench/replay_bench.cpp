// What recording a replay costs on the real game: frames of play with the
// recorder attached (input lines, frame times, a checkpoint every 600
// frames, a line at each level start) against the same frames without, and
// one checkpoint on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/run_dump.h"
#include "engine/core/engine.h"
#include "engine/host/replay.h"
#include "support/game_scene.h"

namespace {

constexpr float kReplayDt = 1.0f / 60.0f;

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
void PlayReplayFrames(benchmark::State& st, bool record) {
    GameScene g(GameScene::Player::Recorded);
    std::string out;
    out.reserve(1 << 22);
    std::unique_ptr<engine::ReplayRecorder> rec;
    if (record)
        rec = std::make_unique<engine::ReplayRecorder>(*g.eng, Header(), GameRecords(),
                                                       [&out](const std::string& line) { out += line; });
    long long frame = 0;
    for (auto _ : st) {
        if (rec) rec->FrameStarts(frame, kReplayDt);
        g.Frame();
        ++frame;
        if (rec) rec->FrameEnded(frame);
        // The same 10,000 frames of play every repetition; the text is kept to a
        // recording's own size.
        if (out.size() > (1u << 21)) out.clear();
    }
    st.counters["levels"] = static_cast<double>(g.eng->sceneLoads() - 1);
}

void BM_ReplayPlayFrame(benchmark::State& st) { PlayReplayFrames(st, false); }
void BM_ReplayPlayFrameRecorded(benchmark::State& st) { PlayReplayFrames(st, true); }

// The recorder's own work a frame, alone: the same frames of play run
// untimed, and only its two calls a frame (the frame's own lines and the
// checkpoints) are timed. The input lines are written as the input
// arrives, inside the frame, so they are not in this figure.
void BM_ReplayRecorderWork(benchmark::State& st) {
    GameScene g(GameScene::Player::Recorded);
    std::string out;
    out.reserve(1 << 22);
    long long lines = 0;
    engine::ReplayRecorder rec(*g.eng, Header(), GameRecords(), [&](const std::string& line) {
        out += line;
        ++lines;
    });
    long long frame = 0, checkpoints = 0;
    double checkpointSeconds = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        rec.FrameStarts(frame, kReplayDt);
        const auto t1 = std::chrono::steady_clock::now();
        g.Frame();
        ++frame;
        const auto t2 = std::chrono::steady_clock::now();
        rec.FrameEnded(frame);
        const auto t3 = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
        st.SetIterationTime(seconds);
        if (frame % engine::kCheckpointFrames == 0) {
            checkpointSeconds += seconds;
            ++checkpoints;
        }
        if (out.size() > (1u << 21)) out.clear();
    }
    st.counters["lines a frame"] = static_cast<double>(lines) / static_cast<double>(frame);
    // A checkpoint frame's work, in microseconds (the state as a frame of
    // play leaves it, not in cache as in BM_ReplayCheckpoint).
    if (checkpoints) st.counters["checkpoint us"] = 1e6 * checkpointSeconds / static_cast<double>(checkpoints);
}

// One checkpoint mid-level, as the recorder writes it: the state hashed and
// written as its line of changes since the checkpoint one interval before.
void BM_ReplayCheckpoint(benchmark::State& st) {
    GameScene g(GameScene::Player::Recorded);
    for (int i = 0; i < 600; ++i) g.Frame();
    const engine::StateRecords records = GameRecords();
    const engine::StateSnapshot previous = engine::StateSnapshot::Take(*g.eng, records);
    for (long long i = 0; i < engine::kCheckpointFrames; ++i) g.Frame();
    std::string line;
    for (auto _ : st) {
        const engine::StateSnapshot now = engine::StateSnapshot::Take(*g.eng, records);
        line.clear();
        now.AppendLine(600 + engine::kCheckpointFrames, &previous, line);
        benchmark::DoNotOptimize(line.data());
    }
    st.counters["objects"] = static_cast<double>(previous.objects.size());
    st.counters["line bytes"] = static_cast<double>(line.size());
}

// The hash alone, without writing the line, as a replay computes it at each checkpoint.
void BM_ReplayStateHash(benchmark::State& st) {
    GameScene g(GameScene::Player::Recorded);
    for (int i = 0; i < 600; ++i) g.Frame();
    const engine::StateRecords records = GameRecords();
    // The argument is the file version whose hash is made: 2 the lanes a
    // recording writes now, 1 the one chain of older files.
    const engine::StateHash how = st.range(0) == 1 ? engine::StateHash::OneChain : engine::StateHash::Lanes;
    for (auto _ : st) benchmark::DoNotOptimize(engine::StateSnapshot::Take(*g.eng, records, false, how).hash);
}

}  // namespace

BENCHMARK(BM_ReplayPlayFrame)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayPlayFrameRecorded)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayRecorderWork)->Iterations(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayCheckpoint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayStateHash)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);
