/*
 * Writes the scene files' JSON Schema and tries scene files without playing them. CheckSceneFiles
 * starts one engine without graphics and loads every file into it in turn, so a bad file is
 * reported and the next one still gets its try. Templates go straight to the prefab loader, while
 * scenes and scene lists pass through ReadSceneList as in a played run.
 */
#include "app/file_check.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/scene_list.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_schema.h"
#include "engine/host/runner.h"

int WriteSceneSchema(std::ostream& out) {
    try {
        engine::Engine eng;
        engine::EngineScope scope(eng);
        out << engine::SceneFileSchema().dump(2) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "crush: cannot make the scene schema: " << e.what() << "\n";
        return 1;
    }
    out.flush();
    // Flushing first brings a failed write to light here, so a full disk gives 1 instead of a
    // false success.
    return out ? 0 : 1;
}

int CheckSceneFiles(const std::vector<std::string>& files, const std::string& assetRoot) {
    engine::RunConfig rc;
    rc.assetRoot = assetRoot;
    rc.memoryPrefs = true;
    rc.frames = 0;
    engine::Runner runner(rc);
    engine::PlatformConfig pc;
    pc.offscreenGraphics = false;
    // The runner is started but Run is never called. A non-zero status goes back unchanged, before
    // any file is looked at.
    if (int status = runner.Start([&] { return engine::CreateHeadlessPlatform(pc); })) return status;
    engine::Engine& eng = runner.engine();
    engine::EngineScope scope(eng);
    // What the scenes say as they start (states entered, cameras fitted) is
    // no news here: only the problems are.
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    int status = 0;
    for (const std::string& file : files) {
        try {
            // Named and searched as --scene names a file, so the messages match a run's.
            engine::Assets::AddUserFile(file);
            engine::Assets::AddSearchRoot(std::filesystem::absolute(file).parent_path().string());
            engine::Json j = engine::SceneLoader::ParseJson(engine::Assets::ReadText(file), file);
            // A top-level "object" marks a template. Anything else goes to ReadSceneList, which
            // throws when it finds neither a scene nor a list.
            if (j.is_object() && j.contains("object")) {
                engine::SceneLoader::LoadPrefab(file);
                continue;
            }
            SceneList list = ReadSceneList(file);
            eng.SetSceneList(list.scenes);
            for (size_t i = 0; i < list.scenes.size(); ++i) {
                // firstScene is set only when the file is itself a scene, whose parsed text is
                // then used directly. A list of three scenes loads 0, 1 and 2 by index.
                if (i == 0 && list.firstScene)
                    eng.LoadSceneNow(0, *list.firstScene);
                else
                    eng.LoadSceneNow(static_cast<int>(i));
            }
        } catch (const std::exception& e) {
            engine::Log::Error(e.what());
            // Stays 2 once set: a later file that loads does not clear it.
            status = 2;
        }
    }
    return status;
}
