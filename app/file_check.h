// The scene files' tools for editors and content checks: their JSON Schema,
// and loading files the way a run does without playing.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Writes the JSON Schema of scene and template files (engine/core/scene_schema.h)
// to `out`. 0, or 1 (said on stderr) when it can't be made.
int WriteSceneSchema(std::ostream& out);

// Loads each file as a run would: a template ({"object": ...}) is built, a
// scene is loaded (its objects woken and started, no frame played) and a
// scene list has each of its scenes loaded. Each problem is logged with the
// run's message; every file is tried. 0 when all load, 2 when one can't be
// used, 1 when the engine could not start.
int CheckSceneFiles(const std::vector<std::string>& files, const std::string& assetRoot);
