#include "app/scene_list.h"

#include "engine/core/assets.h"
#include "engine/core/scene_loader.h"
#include "engine/host/runner.h"
#include "framework/bootstrap.h"

SceneList ReadSceneList(const std::string& assetPath) {
    engine::Json j = engine::SceneLoader::ParseJson(engine::Assets::ReadText(assetPath), assetPath);
    if (j.is_object() && j.contains("objects")) return {{assetPath}, std::move(j)};
    engine::LoadContext ctx(assetPath);
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty())
        ctx.Fail("", "expected a scene list {\"scenes\": [PATH, ...]} or a scene {\"objects\": [...]}");
    SceneList out;
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        const std::string place = "/scenes/" + std::to_string(i);
        if (!j["scenes"][i].is_string()) ctx.Fail(place, "expected a scene path");
        std::string scene = j["scenes"][i].get<std::string>();
        // A missing scene is found now, named by the list and its entry,
        // rather than when the game reaches it.
        try {
            if (!engine::Assets::Exists(scene)) engine::Assets::ReadBytes(scene);
        } catch (const engine::LoadError& e) {
            ctx.Fail(place, e.what());
        }
        out.scenes.push_back(std::move(scene));
    }
    return out;
}

void StartGame(engine::Runner& runner, SceneList list, int buildIndex) {
    // Progress is saved at every restart; leaving on the finish screen of a
    // won level would otherwise lose that level.
    runner.onLeave = [] { Brastel::Bootstrap::SaveGame(); };
    engine::Engine& eng = runner.engine();
    eng.SetSceneList(std::move(list.scenes));
    if (list.firstScene && buildIndex == 0)
        eng.LoadSceneNow(0, *list.firstScene);
    else
        eng.LoadSceneNow(buildIndex);
}
