// crush: the game's executable, on the desktop or headless.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>

#include "app/autoplayer.h"
#include "app/level_tracker.h"
#include "app/options.h"
#include "app/run_dump.h"
#include "engine/core/analytics.h"
#include "app/scene_list.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/input_script.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene_loader.h"
#include "engine/platform/input_bridge.h"
#include "engine/platform/platform.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBuiltInScenes = "scenes/list.json";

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

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    try {
        opt = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "crush: " << e.what() << "\n" << UsageText();
        return 2;
    }
    if (opt.help) {
        std::cout << UsageText();
        return 0;
    }
    if (!opt.log.empty() && !engine::Log::OpenFile(opt.log)) return 2;

    engine::Assets::SetRoot(FindAssetRoot(argv[0]));
    engine::Prefs::Open(engine::MakeFilePrefsBackend(opt.prefs.empty() ? engine::DefaultPrefsDir() : opt.prefs));
    engine::Random::Seed(opt.seed);
    if (!opt.analytics.empty() && !engine::Analytics::OpenFile(opt.analytics)) return 2;

    // Headless runs draw nothing unless a screenshot is wanted, and then only
    // the last frame, so long autoplay runs cost no rendering.
    engine::PlatformConfig pc;
    std::unique_ptr<engine::Platform> platform;
    if (opt.headless) {
        pc.width = opt.width ? opt.width : 1080;
        pc.height = opt.height ? opt.height : 1920;
        pc.offscreenGraphics = !opt.screenshot.empty();
        platform = engine::CreateHeadlessPlatform(pc);
        if (!opt.screenshot.empty() && platform->Graphics() == engine::GraphicsApi::None) {
            engine::Log::Error("cannot render offscreen for --screenshot: " + platform->GraphicsError());
            return 1;
        }
    } else {
        if (opt.width) pc.width = opt.width;
        if (opt.height) pc.height = opt.height;
        std::string error;
        platform = engine::CreateDesktopPlatform(pc, &error);
        if (!platform) {
            std::cerr << "crush: " << error << "\n";
            return 1;
        }
        engine::RenderService::Start(engine::RenderContext::FromPlatform(*platform));
    }
    engine::Screen::SetSize(pc.width, pc.height);

    engine::Engine eng;
    eng.InstallModules();
    if (opt.autoplay) eng.AddModule(std::make_unique<Autoplayer>());

    try {
        std::string list = kBuiltInScenes;
        if (!opt.scene.empty()) {
            fs::path p = fs::absolute(opt.scene);
            engine::Assets::AddSearchRoot(p.parent_path().string());
            list = p.filename().string();
        }
        eng.SetSceneList(ReadSceneList(list));
        if (!opt.input.empty()) {
            auto events = engine::ParseInputScript(engine::Assets::ReadUserFile(opt.input), opt.input);
            eng.AddModule(std::make_unique<engine::ScriptedInput>(std::move(events)));
        }
        eng.LoadSceneNow(0);
    } catch (const std::exception& e) {
        // Name a scene given on the command line as the user wrote it.
        std::string msg = e.what();
        if (!opt.scene.empty()) {
            std::string given = fs::path(opt.scene).filename().string() + ":";
            if (msg.rfind(given, 0) == 0) msg = opt.scene + ":" + msg.substr(given.size());
        }
        engine::Log::Error(msg);
        return 2;
    }

    // Without a frame count a headless run stops after its levels, or after
    // ten seconds of play; a bound keeps a stuck run from going on for ever.
    const long long frames =
        opt.frames.value_or(opt.headless ? (opt.levels ? 60LL * 60 * 60 * 4 : 600) : std::numeric_limits<long long>::max());
    LevelTracker tracker(opt.levels);
    double last = platform->Time();
    long long n = 0;
    for (; n < frames && !eng.quitRequested() && !platform->ShouldClose(); ++n) {
        bool lastFrame = n + 1 == frames;
        if (opt.headless && lastFrame && !opt.screenshot.empty()) {
            engine::RenderService::Start(engine::RenderContext::FromPlatform(*platform));
            if (auto* rm = eng.GetModule<engine::RenderModule>()) rm->RequestScreenshot(opt.screenshot);
        }
        engine::FeedInput(platform->PollEvents());
        double now = platform->Time();
        float dt = opt.dt ? *opt.dt : (opt.headless ? 1.0f / 60.0f : static_cast<float>(std::min(now - last, 0.1)));
        last = now;
        eng.Frame(dt);
        platform->SwapBuffers();
        tracker.AfterFrame(n + 1, eng.sceneLoads());
        if (tracker.Done()) {
            ++n;
            break;
        }
    }
    if (!opt.headless && !opt.screenshot.empty())
        if (auto* rm = eng.GetModule<engine::RenderModule>()) rm->SaveScreenshot(opt.screenshot);

    int rc = 0;
    if (opt.levels && tracker.finished() < *opt.levels) {
        std::cerr << "crush: only " << tracker.finished() << " of " << *opt.levels << " levels finished in " << n
                  << " frames\n";
        rc = 3;
    }
    if (!opt.dump.empty()) {
        engine::Json dump = BuildRunDump(n);
        dump["levels"] = tracker.Report();
        if (!WriteTextFile(opt.dump, dump.dump(2) + "\n")) {
            engine::Log::Error("cannot write the dump file " + opt.dump);
            rc = 1;
        }
    }
    eng.Shutdown();
    // Templates hold component prototypes: release them while every engine
    // service still exists, not in static destruction.
    engine::Assets::Clear();
    engine::RenderService::Shutdown();
    return rc;
}
