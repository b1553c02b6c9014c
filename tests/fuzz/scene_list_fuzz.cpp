// A scene list of --scene ({"scenes": [PATH, ...]}, or a single scene): each
// entry is checked as the list is read, so the input names the shipped
// scenes or files that are not there. Read, or refused with the one
// LoadError naming the list on one line.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/scene_list.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "fuzz_contract.h"
#include "fuzz_setup.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFile = "list.json";
fs::path scratch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    scratch = fuzz::MakeScratch("crush-scene-list-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::WriteInput(scratch, kFile, text);
    engine::Engine eng;
    fuzz::ReadAssetsFrom(scratch);
    try {
        SceneList list = ReadSceneList(kFile);
        if (list.scenes.empty()) fuzz::Broken("a list of no scenes was accepted", text);
        for (const std::string& scene : list.scenes)
            if (!engine::Assets::Exists(scene)) fuzz::Broken("a scene that is not there was accepted: " + scene, text);
    } catch (const engine::LoadError& e) {
        fuzz::ExpectFileError(e.what(), kFile);
    }
    return 0;
}
