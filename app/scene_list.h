// The list of scenes by build index that an app plays.
#pragma once

#include <string>
#include <vector>

// A scene list file {"scenes": [PATH, ...]} or a single scene {"objects": [...]}
// (then the list of that one scene). Throws engine::LoadError naming the file,
// the place and the problem.
std::vector<std::string> ReadSceneList(const std::string& assetPath);
