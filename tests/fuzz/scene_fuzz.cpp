// Scene and template files, through the path the game takes: the file is
// read, built into a fresh world, awoken and started, and played for a frame.
// The input is the file's text; one whose top level has "object" is a
// template (copied into the scene), anything else a scene. Both may name the
// shipped templates and assets, which resolve from the game's asset folder.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene_loader.h"
#include "engine/core/tasks.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "framework/bootstrap.h"
#include "framework/pooling/pooling_system.h"
#include "framework/registries.h"
#include "framework/ui/ui_manager.h"
#include "fuzz_contract.h"
#include "fuzz_setup.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFile = "fuzz.json";
fs::path scratch;

// Engine state is fresh with each engine; the framework's registries live for
// the process, as in the game.
void ResetProcessState() {
    Brastel::ResetRegistries();
}

bool IsTemplate(const std::string& text) {
    engine::Json j = engine::Json::parse(text, nullptr, false);
    return j.is_object() && j.contains("object");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    setenv("CRUSH_NO_GL", "1", 1);
    scratch = fuzz::MakeScratch("crush-scene-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::WriteInput(scratch, kFile, text);
    ResetProcessState();
    {
        engine::Engine eng;
        fuzz::ReadAssetsFrom(scratch);
        engine::Screen::SetSize(1080, 1920);
        engine::Random::Seed(1);
        engine::Prefs::OpenMemory();
        eng.InstallModules();
        try {
            if (IsTemplate(text)) {
                auto* prefab = engine::Assets::Load<engine::Prefab>(kFile);
                if (!prefab) fuzz::Broken("a template file loaded as something else", text);
                eng.world().Instantiate(*prefab->root(), nullptr);
            } else {
                eng.LoadScenePathNow(kFile);
            }
            eng.Frame(1.0f / 60.0f);
        } catch (const engine::LoadError& e) {
            fuzz::ExpectFileError(e.what(), kFile);
        }
        eng.Shutdown();
    }
    ResetProcessState();
    return 0;
}
