// The engine's JSON value type, declared only: for headers that pass parsed
// data files by reference without reading them.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace engine {
using Json = nlohmann::ordered_json;
}  // namespace engine
