/*
 * Builds a headless engine with the game's scene loaded and steps it one frame at a time:
 * untouched, under the built-in player, or fed from a recording. The recording is made on first
 * use by a separate engine, which is gone before the measured one starts. Both come from
 * StartGame, so the recorded input meets the same seed, modules and scene it was made with. The
 * physics counters bracket a benchmark's loop and take each iteration as one frame.
 */
#include "support/game_scene.h"

#include "app/autoplayer.h"
#include "app/run_dump.h"
#include "engine/core/assets.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/tasks.h"
#include "engine/core/time.h"
#include "engine/physics/physics_module.h"
#include "engine/host/replay.h"
#include "framework/bootstrap.h"
#include "framework/pooling/pooling_system.h"
#include "framework/registries.h"

namespace {

constexpr float kFrameDt = 1.0f / 60.0f;

std::unique_ptr<engine::Engine> StartGame(bool autoplay) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    // Each run starts as a new process would: a fresh engine, fresh registries.
    Brastel::ResetRegistries();
    auto eng = std::make_unique<engine::Engine>();
    engine::Assets::SetRoot(CRUSH_SOURCE_DIR "/assets");
    // The facade works on the current engine, so the engine has to exist first. The seed matches
    // the one in the recording's header.
    engine::Random::Seed(7);
    eng->InstallModules([](const std::string& name) { return name != "RenderModule"; });
    if (autoplay) eng->AddModule(std::make_unique<Autoplayer>(*eng));
    eng->SetSceneList({"scenes/game.json"});
    eng->LoadSceneNow(0);
    return eng;
}

// The built-in player's play of kRecordedFrames frames, as --record writes it.
const std::string& RecordedPlay() {
    static const std::string text = [] {
        std::string out;
        auto eng = StartGame(true);
        engine::ReplayHeader h;
        h.build = engine::BuildIdentity();
        h.platform = "headless";
        h.scenes = {"scenes/game.json"};
        h.seed = 7;
        h.width = eng->screen().width();
        h.height = eng->screen().height();
        engine::ReplayRecorder rec(*eng, h, GameRecords(), [&out](const std::string& line) { out += line; });
        for (long long f = 0; f < kRecordedFrames; ++f) {
            rec.FrameStarts(f, kFrameDt);
            eng->Frame(kFrameDt);
            // FrameStarts takes the frame's index, FrameEnded the count of frames done: the last
            // pass gives 11999 and 12000, the same 12000 that End gets.
            rec.FrameEnded(f + 1);
        }
        rec.End(kRecordedFrames);
        return out;
    }();
    return text;
}

}  // namespace

GameScene::GameScene(Player player) {
    // Comes before StartGame: the first call plays a whole game of its own and resets the
    // registries, which must not happen under a running eng.
    if (player == Player::Recorded) replay_ = engine::ReplayPlayer::Parse(RecordedPlay(), "the recorded play");
    eng = StartGame(player == Player::Autoplayer);
}

// Members are destroyed in reverse order, replay_ before eng; the reset makes the engine go first.
GameScene::~GameScene() { eng.reset(); }

void GameScene::Frame() {
    // Past the recording's end nobody plays on.
    float dt = kFrameDt;
    if (replay_ && frame_ < replay_->frames()) dt = replay_->FrameStarts(*eng, frame_);
    ++frame_;
    eng->Frame(dt);
}

engine::PhysicsModule& GameScene::physics() const { return *eng->GetModule<engine::PhysicsModule>(); }

void StartPhysicsCounters(GameScene& scene) { scene.physics().MeasureSteps(true); }

void ReportPhysicsCounters(GameScene& scene, benchmark::State& st) {
    const engine::PhysicsModule::StepTimes& t = scene.physics().stepTimes();
    double frames = static_cast<double>(st.iterations());
    // Total seconds become microseconds per frame: 0.5 s over 1000 iterations gives 500.
    auto perFrame = [&](double seconds) { return seconds * 1e6 / frames; };
    st.counters["physics_us"] = perFrame(t.total);
    st.counters["library_us"] = perFrame(t.library);
    st.counters["callbacks_us"] = perFrame(t.callbacks);
    st.counters["layer_us"] = perFrame(t.layer());
    st.counters["layer_per_library"] = t.library > 0 ? t.layer() / t.library : 0;
    st.counters["steps_per_frame"] = static_cast<double>(t.steps) / frames;
    st.counters["bodies"] = static_cast<double>(scene.physics().world().BodyCount());
    st.counters["parked"] = static_cast<double>(scene.physics().ParkedBodies());
    scene.physics().MeasureSteps(false);
}
