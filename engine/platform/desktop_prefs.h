// The desktop's backend of the preference store: DIR/prefs.json.
// Its rules are the store's (engine/core/prefs.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/input_file.h"
#include "engine/core/prefs.h"

namespace engine {

// Largest prefs.json read, in bytes: the store holds a few short texts, so
// anything near this is not the game's.
inline constexpr uint64_t kPrefsFileLimit = kMiB;

std::unique_ptr<PrefsBackend> MakeFilePrefsBackend(const std::string& dir);
// The user's data directory for this game ($XDG_DATA_HOME/crush or ~/.local/share/crush).
std::string DefaultPrefsDir();

}  // namespace engine
