// spinner: a minimal game on the engine and the game framework. A fan spins
// (the Spinner component) and a game system counts its turns.
//
//   spinner [--headless] [--frames N]
//
// Headless, it plays 150 frames of 1/60 s unless told otherwise, and keeps
// no preferences. Exit status: 0, 1 when it could not start or a frame
// failed, 2 for a bad command line or a scene it can't load.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/host/runner.h"

#ifndef SPINNER_ASSETS
#define SPINNER_ASSETS "assets"
#endif

int main(int argc, char** argv) {
    bool headless = false;
    long long frames = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless")) {
            headless = true;
        } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc && std::atoll(argv[i + 1]) > 0) {
            frames = std::atoll(argv[++i]);
        } else {
            std::cerr << "usage: spinner [--headless] [--frames N]\n";
            return 2;
        }
    }
    engine::RunConfig rc;
    rc.assetRoot = SPINNER_ASSETS;
    rc.memoryPrefs = true;
    if (frames > 0)
        rc.frames = frames;
    else if (headless)
        rc.frames = 150;
    engine::Runner runner(rc);
    int status = runner.Start([&]() -> std::unique_ptr<engine::Platform> {
        engine::PlatformConfig pc;
        pc.title = "Spinner";
        if (headless) {
            pc.offscreenGraphics = false;
            return engine::CreateHeadlessPlatform(pc);
        }
        std::string error;
        auto platform = engine::CreateDesktopPlatform(pc, &error);
        if (!platform) std::cerr << "spinner: " << error << "\n";
        return platform;
    });
    if (status) return status;
    try {
        runner.engine().SetSceneList({"scenes/spinner.json"});
        runner.engine().LoadSceneNow(0);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return 2;
    }
    return runner.Run();
}
