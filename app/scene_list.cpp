#include "app/scene_list.h"

#include "engine/core/assets.h"
#include "engine/core/scene_loader.h"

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
