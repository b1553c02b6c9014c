#include "app/command_line_run.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "app/autoplayer.h"
#include "app/run_dump.h"
#include "app/scene_list.h"
#include "engine/core/analytics.h"
#include "engine/core/callback_guard.h"
#include "engine/core/prefs.h"
#include "engine/core/assets.h"
#include "engine/core/input_script.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "framework/bootstrap.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBuiltInScenes = "scenes/list.json";
constexpr const char* kAssetsVariable = "CRUSH_ASSETS";
// Drawn by scripts/make_art.py, as the launcher's icons are.
constexpr const char* kWindowIcon = "textures/app_icon.png";

// Without a frame count a headless run stops after ten seconds of play, or
// after its levels (bounded by the cap).
constexpr long long kHeadlessFrames = 600;

// The scene list as a replay names it: its asset path when it lies in the
// asset folder, so the replay finds it wherever it is played; else as given
// (a replay of it is then played with --scene).
std::string RecordedSceneFile(const std::string& scene, const std::string& assetRoot) {
    if (scene.empty()) return scene;
    std::error_code ec, ec2;
    const fs::path file = fs::weakly_canonical(scene, ec), root = fs::weakly_canonical(assetRoot, ec2);
    if (ec || ec2) return scene;
    const fs::path inside = file.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..") return scene;
    return inside.generic_string();
}

// The scenes as a replay names them: one given by its path (a single scene
// file as --scene) by its place in the asset folder, as sceneFile is, so
// the replay of it finds and compares it there.
std::vector<std::string> RecordedScenes(std::vector<std::string> scenes, const std::string& assetRoot) {
    for (std::string& scene : scenes) scene = RecordedSceneFile(scene, assetRoot);
    return scenes;
}

}  // namespace

std::string FindAssetRoot(const char* argv0, std::string* error) {
    if (const char* env = std::getenv(kAssetsVariable); env && *env) return env;
    std::error_code ec;
    // The running file itself: argv[0] may be a bare name found on PATH, or a link.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::canonical(fs::path(argv0 ? argv0 : ""), ec);
    std::vector<std::string> looked;
    if (!ec) {
        fs::path installed = exe.parent_path().parent_path() / "share" / "crush" / "assets";
        if (fs::exists(installed / kBuiltInScenes, ec)) return installed.string();
        looked.push_back(installed.string());
    }
#if defined(CRUSH_ASSETS_DIR) && defined(CRUSH_BUILD_DIR)
    // Only a program of the build tree plays the source tree's assets: an
    // installed copy must not depend on where it was built.
    if (!ec) {
        fs::path build = fs::weakly_canonical(fs::path(CRUSH_BUILD_DIR), ec);
        auto [b, e] = std::mismatch(build.begin(), build.end(), exe.begin(), exe.end());
        if (!ec && b == build.end()) {
            if (fs::exists(fs::path(CRUSH_ASSETS_DIR) / kBuiltInScenes, ec)) return CRUSH_ASSETS_DIR;
            looked.push_back(CRUSH_ASSETS_DIR);
        }
    }
#endif
    std::string where;
    for (const std::string& l : looked) where += (where.empty() ? "" : ", ") + l;
    if (error)
        *error = std::string("cannot find the game's assets") + (where.empty() ? "" : " (looked in " + where + ")") +
                 "; set " + kAssetsVariable + " to the assets folder";
    return "";
}

// The tracker reads opt_.levels, not options.levels, because options has been moved from by then.
// This relies on opt_ being declared before tracker_.
CommandLineRun::CommandLineRun(Options options, long long levelsFrameCap)
    : opt_(std::move(options)), levelsFrameCap_(levelsFrameCap), tracker_(opt_.levels) {}

int CommandLineRun::Build(const std::string& assetRoot) {
    // Every output is checked before the run: a path that can't be written
    // is said now, not after minutes of play.
    for (auto [what, path] : {std::pair{"log", &opt_.log}, {"dump", &opt_.dump}, {"screenshot", &opt_.screenshot},
                              {"analytics", &opt_.analytics}, {"record", &opt_.record}})
        if (!path->empty())
            if (std::string problem = engine::OutputProblem(*path); !problem.empty()) {
                engine::Log::Error(std::string("the ") + what + " file " + problem);
                return 2;
            }
    if (!opt_.log.empty() && !engine::Log::OpenFile(opt_.log)) return 2;
    if (!opt_.replay.empty()) {
        try {
            replay_ = engine::ReplayPlayer::Parse(engine::Assets::ReadUserFile(opt_.replay, engine::kReplayFileLimit), opt_.replay);
        } catch (const std::exception& e) {
            engine::Log::Error(e.what());
            return 2;
        }
        // The run is the recorded one: its seed, frames, screen and stored progress.
        const engine::ReplayHeader& h = replay_->header();
        opt_.seed = h.seed;
        opt_.frames = replay_->frames();
        opt_.dt.reset();
        opt_.width = h.width;
        opt_.height = h.height;
        opt_.headless = !opt_.window;
        // Found in the asset folders like any asset, not beside the replay
        // nor as a path of its own: a replay is a file that travels (saved
        // on a phone, sent to a desktop), and what it names must not pick
        // which of the player's files are read.
        if (opt_.scene.empty()) replayScene_ = h.sceneFile;
    }

    engine::RunConfig rc;
    rc.assetRoot = assetRoot;
    rc.seed = opt_.seed;
    rc.frameTime = opt_.dt;
    if (opt_.frames)
        rc.frames = opt_.frames;
    else if (opt_.headless)
        rc.frames = opt_.levels ? levelsFrameCap_ : kHeadlessFrames;
    rc.analyticsFile = opt_.analytics;
    rc.screenshot = opt_.screenshot;
    rc.memoryPrefs = replay_ != nullptr;
    runner_ = std::make_unique<engine::Runner>(rc);

    engine::PlatformConfig pc;
    pc.prefs = opt_.prefs;
    int status = runner_->Start([&]() -> std::unique_ptr<engine::Platform> {
        if (opt_.headless) {
            pc.width = opt_.width ? opt_.width : 1080;
            pc.height = opt_.height ? opt_.height : 1920;
            pc.offscreenGraphics = !opt_.screenshot.empty();
            auto platform = engine::CreateHeadlessPlatform(pc);
            if (!opt_.screenshot.empty() && platform->Graphics() == engine::GraphicsApi::None) {
                engine::Log::Error("cannot render offscreen for --screenshot: " + platform->GraphicsError());
                return nullptr;
            }
            return platform;
        }
        if (opt_.width) pc.width = opt_.width;
        if (opt_.height) pc.height = opt_.height;
        pc.fitToMonitor = !opt_.width;  // --size is the player's word
        pc.icon = assetRoot + "/" + kWindowIcon;
        std::string error;
        auto platform = engine::CreateDesktopPlatform(pc, &error);
        if (!platform) std::cerr << "crush: " << error << "\n";
        return platform;
    });
    if (status) return status;
    if (replay_) {
        engine::EngineScope scope(runner_->engine());
        for (const auto& [key, value] : replay_->header().prefs) engine::Prefs::SetString(key, value);
    }
    if (opt_.autoplay) runner_->engine().AddModule(std::make_unique<Autoplayer>(runner_->engine()));
    // Installed here, so a run stepped frame by frame (benchmarks, tests)
    // watches its levels as Run does.
    runner_->afterFrame = [this](long long frames) {
        tracker_.AfterFrame(frames, runner_->engine().sceneLoads());
        startFailed_ = opt_.headless && Brastel::Bootstrap::SceneStartFailed();
        // An output that stopped being written ends the run: what it would
        // record is lost (the failure was logged when it happened).
        return tracker_.Done() || startFailed_ || !OutputError().empty();
    };
    if (int s = LoadScene()) return s;
    if (replay_) {
        const std::string& root = runner_->config().assetRoot;
        if (RecordedScenes(runner_->engine().sceneList(), root) != RecordedScenes(replay_->header().scenes, root)) {
            const std::string& played = opt_.scene.empty() ? replayScene_ : opt_.scene;
            engine::Log::Error(opt_.replay + ":1: recorded with other scenes than " +
                               (played.empty() ? std::string("the built-in ones") : played) +
                               " (give the run's scene list with --scene)");
            return 2;
        }
        replay_->records = GameRecords();
        runner_->replay = replay_.get();
        return 0;
    }
    return StartRecording();
}

int CommandLineRun::StartRecording() {
    if (opt_.record.empty()) return 0;
    recordFile_ = std::make_unique<std::ofstream>(opt_.record, std::ios::binary | std::ios::trunc);
    if (!*recordFile_) {
        engine::Log::Error(opt_.record + ": cannot write the replay file");
        return 2;
    }
    std::ofstream& out = *recordFile_;
    const std::string& root = runner_->config().assetRoot;
    engine::ReplayHeader header = engine::RecordingHeader(*runner_, RecordedSceneFile(opt_.scene, root));
    header.scenes = RecordedScenes(std::move(header.scenes), root);
    recorder_ = std::make_unique<engine::ReplayRecorder>(
        runner_->engine(), std::move(header),
        GameRecords(),
        [&out](const std::string& line) { out << line; },
        [this, &out] {
            if (!out.flush() && !recordFailed_) {
                recordFailed_ = true;
                engine::Log::Error(opt_.record + ": cannot write the replay file");
            }
        });
    runner_->recorder = recorder_.get();
    return 0;
}

int CommandLineRun::LoadScene() {
    engine::Engine& eng = runner_->engine();
    try {
        std::string list = kBuiltInScenes;
        if (!opt_.scene.empty()) {
            // Known by the name as given, so every message about it says so;
            // files it refers to may also sit beside it.
            engine::Assets::AddUserFile(opt_.scene);
            engine::Assets::AddSearchRoot(fs::absolute(opt_.scene).parent_path().string());
            list = opt_.scene;
        } else if (!replayScene_.empty()) {
            list = replayScene_;
        }
        SceneList scenes;
        try {
            scenes = ReadSceneList(list);
        } catch (const engine::LoadError& e) {
            if (!opt_.scene.empty() || replayScene_.empty()) throw;
            throw engine::LoadError(opt_.replay + ":1: the recorded scene list: " + e.what() +
                                    " (give the run's scene list with --scene)");
        }
        if (!opt_.input.empty()) {
            // Checked whole before the run, then read again as it is played:
            // a bad line is an error now, and no script is ever held whole.
            engine::CheckInputScript(engine::Assets::OpenUserFile(opt_.input, engine::kInputScriptLimit), opt_.input);
            auto reader = std::make_unique<engine::InputScriptReader>(
                engine::Assets::OpenUserFile(opt_.input, engine::kInputScriptLimit), opt_.input);
            eng.AddModule(std::make_unique<engine::ScriptedInput>(eng, std::move(reader)));
        }
        StartGame(*runner_, std::move(scenes));
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return 2;
    }
    // Loaded whole, yet nothing would ever run: said now, not after a run
    // of empty frames that looks like play.
    if (!Brastel::Bootstrap::registry().hubPresent) {
        engine::Log::Error((opt_.scene.empty() ? kBuiltInScenes : opt_.scene) +
                           ": the game cannot start: its first scene has no active hub (an object with Bootstrap)");
        return 1;
    }
    return 0;
}

std::string CommandLineRun::OutputError() const {
    if (std::string e = engine::Log::FileError(); !e.empty()) return e;
    return runner_->engine().analytics().fileError();
}

int CommandLineRun::Run() {
    int status = runner_->Run();
    if (startFailed_ && status == 0) status = 1;
    // Game code that threw (caught, logged, counted) is a failed run when
    // nobody watched it: a test or a script must not take it for a good one.
    if (opt_.headless && status == 0 && runner_->engine().Service<engine::CallbackFailures>().total() > 0) status = 1;
    if (!OutputError().empty()) status = 2;
    if (status == 0 && opt_.levels && tracker_.finished() < *opt_.levels) {
        const bool capped = opt_.headless && !opt_.frames && runner_->framesRun() >= levelsFrameCap_;
        std::cerr << "crush: only " << tracker_.finished() << " of " << *opt_.levels << " levels finished in "
                  << runner_->framesRun() << " frames"
                  << (capped ? ", the cap of a --levels run without --frames (--frames sets a longer run)" : "")
                  << "\n";
        status = 3;
    }
    if (recordFailed_) status = 2;
    if (replay_ && status == 0) {
        if (!replay_->divergence().empty()) {
            std::string said = opt_.replay + ": " + replay_->divergence();
            // A recording of another build may differ only because the game
            // changed between them.
            if (replay_->header().build != engine::BuildIdentity())
                said += " (recorded by build \"" + replay_->header().build + "\", this is \"" + engine::BuildIdentity() +
                        "\": the game may have changed between them)";
            engine::Log::Error(said);
            status = 4;
        } else if (runner_->framesRun() < replay_->frames()) {
            engine::Log::Error(opt_.replay + ": the run ended after " + std::to_string(runner_->framesRun()) +
                               " frames; the recording has " + std::to_string(replay_->frames()));
            status = 4;
        } else {
            engine::Log::Info(opt_.replay + ": " + std::to_string(replay_->frames()) + " frames replayed, " +
                              std::to_string(replay_->checked()) + " checkpoints equal");
        }
    }
    if (!opt_.dump.empty()) {
        engine::Json dump = BuildRunDump(runner_->framesRun());
        dump["levels"] = tracker_.Report();
        std::string error;
        if (!engine::WriteOutputFile(opt_.dump, dump.dump(2) + "\n", &error)) {
            engine::Log::Error("the dump file " + error);
            status = 2;
        }
    }
    // The recorder lets go of the engine's input before the engine goes.
    recorder_.reset();
    runner_.reset();
    engine::Log::CloseFile();
    if (!engine::Log::FileError().empty()) status = 2;
    return status;
}
