// The scenes by build index that the game plays, and its start on a runner.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/reflection.h"

namespace engine {
class Runner;
}

struct SceneList {
    std::vector<std::string> scenes;  // asset paths
    // The first scene's whole text, parsed, when the file read was that
    // scene itself (so it is not read a second time to load it).
    std::optional<engine::Json> firstScene;
};

// A scene list file {"scenes": [PATH, ...]} or a single scene {"objects": [...]}
// (then the list of that one scene). Throws engine::LoadError naming the file,
// the place and the problem.
SceneList ReadSceneList(const std::string& assetPath);

// What every entry point does on its started runner: the player's progress
// is saved whenever the player leaves, and the engine plays `list` from its
// scene `buildIndex` (the first; a replay that starts at a later level's
// start: that level's). Throws engine::LoadError.
void StartGame(engine::Runner& runner, SceneList list, int buildIndex = 0);
