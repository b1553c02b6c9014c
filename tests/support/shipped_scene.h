// Tests that play the shipped scenes: the framework's registries live for the
// process (as in the game), the engine's state goes with each engine.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "app/options.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/input.h"
#include "framework/bootstrap.h"
#include "framework/records.h"
#include "framework/pooling/pooling_system.h"
#include "framework/registries.h"
#include "framework/ui/ui_manager.h"

namespace testing_support {

// The framework's registries fresh for a test that plays scenes of its own,
// and reset again when it ends, however it ends (an ASSERT that returns early too).
struct FreshRegistries {
    FreshRegistries() { Brastel::ResetRegistries(); }
    ~FreshRegistries() { Brastel::ResetRegistries(); }
    FreshRegistries(const FreshRegistries&) = delete;
    FreshRegistries& operator=(const FreshRegistries&) = delete;
};

// The current scene's run record: the newest in the hub's injection list,
// which only grows across scenes.
inline Brastel::GameData& RunRecord() {
    auto& items = Brastel::Bootstrap::registry().itemsToInject;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->type == &Brastel::GameData::StaticType()) return *static_cast<Brastel::GameData*>(it->ptr);
    throw std::runtime_error("no run record");
}

// A fresh engine on the shipped assets (seed 1, every module) with the scene
// at `assetPath` loaded; a screen size of 0 keeps the engine's default, and
// `saveKey` (when not empty) is the stored player record the scene starts on.
inline std::unique_ptr<engine::Engine> StartShippedScene(const std::string& assetPath, int width = 0, int height = 0,
                                                         const std::string& saveKey = "") {
    Brastel::ResetRegistries();
    auto eng = std::make_unique<engine::Engine>();
    engine::Random::Seed(1);
    engine::Assets::SetRoot(CRUSH_SOURCE_DIR "/assets");
    if (width && height) engine::Screen::SetSize(width, height);
    eng->InstallModules();
    if (!saveKey.empty()) eng->prefs().values["saveKey"] = saveKey;
    eng->SetSceneList({assetPath});
    eng->LoadSceneNow(0);
    return eng;
}

// The command line of `crush --headless --autoplay --seed 7`, run with no
// frame limit and its preferences in `prefsDir`: the shipped headless play
// that the steady-play test and the frame benchmarks step through.
inline Options HeadlessAutoplay(const std::string& prefsDir) {
    Options opt;
    opt.headless = true;
    opt.autoplay = true;
    opt.seed = 7;
    opt.seedGiven = true;
    opt.frames = 1LL << 40;
    opt.prefs = prefsDir;
    return opt;
}

}  // namespace testing_support
