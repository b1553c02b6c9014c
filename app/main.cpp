// crush: the game's executable, on the desktop or headless.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/options.h"
#include "app/run_dump.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/input_script.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene_loader.h"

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

// A scene list {"scenes": [...]} or a single scene {"objects": [...]}.
std::vector<std::string> ReadSceneList(const std::string& assetPath) {
    engine::Json j = engine::SceneLoader::ParseJson(engine::Assets::ReadText(assetPath), assetPath);
    if (j.is_object() && j.contains("objects")) return {assetPath};
    engine::LoadContext ctx(assetPath);
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty())
        ctx.Fail("", "expected a scene list {\"scenes\": [PATH, ...]} or a scene {\"objects\": [...]}");
    std::vector<std::string> out;
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        if (!j["scenes"][i].is_string()) ctx.Fail("/scenes/" + std::to_string(i), "expected a scene path");
        out.push_back(j["scenes"][i].get<std::string>());
    }
    return out;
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
    engine::Screen::SetSize(opt.width ? opt.width : 1080, opt.height ? opt.height : 1920);

    engine::Engine eng;
    eng.InstallModules();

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
        engine::Log::Error(e.what());
        return 2;
    }

    const float dt = opt.dt.value_or(1.0f / 60.0f);
    const long long frames = opt.frames.value_or(600);
    long long n = 0;
    for (; n < frames && !eng.quitRequested(); ++n) eng.Frame(dt);

    int rc = 0;
    if (!opt.dump.empty()) {
        if (!WriteTextFile(opt.dump, BuildRunDump(n).dump(2) + "\n")) {
            engine::Log::Error("cannot write the dump file " + opt.dump);
            rc = 1;
        }
    }
    eng.Shutdown();
    return rc;
}
