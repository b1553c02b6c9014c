// What the fuzz targets set up once a process: a log that keeps quiet, and a
// scratch folder for the targets that hand their reader a file; and, each
// input, that file and the asset roots that find it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace fuzz {

// Messages of the game (an error in a component's start, say) are part of
// normal play; the contract is checked on what the reader throws.
inline void QuietLog() {
    engine::Log::SetConsoleLevel(static_cast<engine::LogLevel>(static_cast<int>(engine::LogLevel::Error) + 1));
}

// A folder of this process's own ("NAME-PID" in the temporary folder), made
// now and removed at exit. Call it once, from LLVMFuzzerInitialize.
inline std::filesystem::path MakeScratch(const std::string& name) {
    // Never destroyed: the exit handler below runs after static destructors
    // of objects made later than it was registered.
    static auto* dir = new std::filesystem::path();
    *dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(*dir);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(*dir, ec);
    });
    return *dir;
}

// Writes the input as `file` of the scratch folder, replacing the last one.
inline void WriteInput(const std::filesystem::path& scratch, const char* file, const std::string& text) {
    std::ofstream(scratch / file, std::ios::binary | std::ios::trunc) << text;
}

// For the input's engine (made before this): assets are read from the
// scratch folder first, then from the shipped ones its file may name.
inline void ReadAssetsFrom(const std::filesystem::path& scratch) {
    engine::Assets::SetRoot(scratch.string());
    engine::Assets::AddSearchRoot(CRUSH_ASSETS_DIR);
}

}  // namespace fuzz
