#include "app/command_line_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>

#include "app/autoplayer.h"
#include "app/run_dump.h"
#include "app/scene_list.h"
#include "engine/core/assets.h"
#include "engine/core/input_script.h"
#include "engine/core/log.h"
#include "framework/bootstrap.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBuiltInScenes = "scenes/list.json";

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

std::string FindAssetRoot(const char* argv0) {
    if (const char* env = std::getenv("CRUSH_ASSETS"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::canonical(fs::path(argv0), ec);
    if (!ec)
        for (fs::path p = exe.parent_path(); !p.empty() && p != p.parent_path(); p = p.parent_path())
            if (fs::exists(p / "assets" / kBuiltInScenes, ec)) return (p / "assets").string();
#ifdef CRUSH_ASSETS_DIR
    return CRUSH_ASSETS_DIR;
#else
    return "assets";
#endif
}

CommandLineRun::CommandLineRun(Options options) : opt_(std::move(options)), tracker_(opt_.levels) {}

int CommandLineRun::Build(const std::string& assetRoot) {
    if (!opt_.log.empty() && !engine::Log::OpenFile(opt_.log)) return 2;

    engine::RunConfig rc;
    rc.assetRoot = assetRoot;
    rc.seed = opt_.seed;
    rc.frameTime = opt_.dt;
    // Without a frame count a headless run stops after its levels, or after
    // ten seconds of play; a bound keeps a stuck run from going on for ever.
    if (opt_.frames)
        rc.frames = opt_.frames;
    else if (opt_.headless)
        rc.frames = opt_.levels ? 60LL * 60 * 60 * 4 : 600;
    rc.analyticsFile = opt_.analytics;
    rc.screenshot = opt_.screenshot;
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
        std::string error;
        auto platform = engine::CreateDesktopPlatform(pc, &error);
        if (!platform) std::cerr << "crush: " << error << "\n";
        return platform;
    });
    if (status) return status;
    if (opt_.autoplay) runner_->engine().AddModule(std::make_unique<Autoplayer>(runner_->engine()));
    return LoadScene();
}

int CommandLineRun::LoadScene() {
    engine::Engine& eng = runner_->engine();
    try {
        std::string list = kBuiltInScenes;
        if (!opt_.scene.empty()) {
            fs::path p = fs::absolute(opt_.scene);
            engine::Assets::AddSearchRoot(p.parent_path().string());
            list = p.filename().string();
        }
        SceneList scenes = ReadSceneList(list);
        if (!opt_.input.empty()) {
            auto events = engine::ParseInputScript(engine::Assets::ReadUserFile(opt_.input), opt_.input);
            eng.AddModule(std::make_unique<engine::ScriptedInput>(eng, std::move(events)));
        }
        StartGame(*runner_, std::move(scenes));
    } catch (const std::exception& e) {
        // Name a scene given on the command line as the user wrote it.
        std::string msg = e.what();
        if (!opt_.scene.empty()) {
            std::string given = fs::path(opt_.scene).filename().string() + ":";
            if (msg.rfind(given, 0) == 0) msg = opt_.scene + ":" + msg.substr(given.size());
        }
        engine::Log::Error(msg);
        return 2;
    }
    return 0;
}

int CommandLineRun::Run() {
    // A headless game that never started is a failed run, not an empty one.
    bool startFailed = false;
    runner_->afterFrame = [this, &startFailed](long long frames) {
        tracker_.AfterFrame(frames, runner_->engine().sceneLoads());
        startFailed = opt_.headless && Brastel::Bootstrap::SceneStartFailed();
        return tracker_.Done() || startFailed;
    };
    int status = runner_->Run();
    if (startFailed && status == 0) status = 1;
    if (status == 0 && opt_.levels && tracker_.finished() < *opt_.levels) {
        std::cerr << "crush: only " << tracker_.finished() << " of " << *opt_.levels << " levels finished in "
                  << runner_->framesRun() << " frames\n";
        status = 3;
    }
    if (!opt_.dump.empty()) {
        engine::Json dump = BuildRunDump(runner_->framesRun());
        dump["levels"] = tracker_.Report();
        if (!WriteTextFile(opt_.dump, dump.dump(2) + "\n")) {
            engine::Log::Error("cannot write the dump file " + opt_.dump);
            status = 1;
        }
    }
    runner_.reset();
    return status;
}
