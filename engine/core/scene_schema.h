// A JSON Schema (draft 2020-12) of scene and template files, made from the
// reflection tables: every component class that a file can create, with its
// fields, their types and the values a new component starts with, and the
// records and enumerations those fields use. Editors validate and complete
// scene files with it; the loader stays the judge of what references name.
#pragma once

#include "engine/core/reflection.h"

namespace engine {

// Needs a current engine (components are made to read their defaults, then
// destroyed). Throws std::logic_error when the loader knows an object key
// that the schema does not describe.
Json SceneFileSchema();

}  // namespace engine
