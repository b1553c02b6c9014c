// crush in a web page: the program the page's script starts. The browser's
// animation frame runs one engine frame at a time; the page reads the game's
// state through crush_status and crush_button_rect (web/crush.js wraps them).
//
// The desktop executable's sources are every app/*.cpp, so this file is
// empty outside the web build.
#ifdef __EMSCRIPTEN__

#include <emscripten/console.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/web_status.h"
#include "engine/core/analytics.h"
#include "app/scene_list.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene_loader.h"
#include "engine/platform/input_bridge.h"
#include "engine/platform/web_platform.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"

namespace {

// Where the page's packed files are mounted (emcc --preload-file assets@/assets).
constexpr const char* kAssetRoot = "/assets";
constexpr const char* kBuiltInScenes = "scenes/list.json";
constexpr const char* kCanvasId = "canvas";
constexpr const char* kPrefsKey = "crush.prefs";
// A longer gap (a hidden tab, a debugger pause) is played as this long, as on the desktop.
constexpr double kMaxFrameSeconds = 0.1;
// Weight of the newest frame in the reported frame time (about a second's worth of frames).
constexpr double kFrameTimeSmoothing = 1.0 / 60;

// Tells the page something went wrong, for the player to see.
EM_JS(void, crush_report_error, (const char* message), {
    var m = UTF8ToString(message);
    if (typeof window.crushShowError === "function") window.crushShowError(m);
});

// ?scene=ASSET_PATH from the page's address, or empty.
EM_JS(char*, crush_query_scene, (), {
    var v = new URLSearchParams(window.location.search).get("scene");
    return v ? allocateUTF8(v) : 0;
});

struct WebApp {
    std::unique_ptr<engine::Platform> platform;
    std::unique_ptr<engine::Engine> engine;
    WebTimings timings;
    double lastFrame = 0;
    // The text handed out by the last status call; valid until the next one.
    std::string reply;
};

// Lives as long as the page.
WebApp* g_app = nullptr;

void Fail(const std::string& message) {
    engine::Log::Error(message);
    crush_report_error(message.c_str());
}

void RunFrame() {
    WebApp& app = *g_app;
    const double began = emscripten_get_now();
    try {
        engine::FeedInput(app.platform->PollEvents());
        double now = app.platform->Time();
        float dt = static_cast<float>(std::min(now - app.lastFrame, kMaxFrameSeconds));
        app.lastFrame = now;
        app.engine->Frame(dt);
        app.platform->SwapBuffers();
    } catch (const std::exception& e) {
        // A scene that can't be loaded mid-game: stop here rather than run on half-made.
        emscripten_cancel_main_loop();
        Fail(e.what());
        return;
    }
    const double ended = emscripten_get_now();
    double& avg = app.timings.frameMs;
    avg = avg == 0 ? ended - began : avg + (ended - began - avg) * kFrameTimeSmoothing;
    if (app.timings.firstFrameMs < 0)
        if (auto* rm = app.engine->GetModule<engine::RenderModule>(); rm && rm->lastStats().drawn)
            app.timings.firstFrameMs = ended;
}

}  // namespace

// JSON texts for the page's script; the pointer stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* crush_status() {
    if (!g_app || !g_app->engine) return "null";
    g_app->reply = WebStatus(*g_app->engine, g_app->timings, g_app->platform->GraphicsError()).dump();
    return g_app->reply.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* crush_button_rect(const char* name) {
    if (!g_app || !g_app->engine || !name) return "null";
    g_app->reply = WebButtonRect(*g_app->engine, name).dump();
    return g_app->reply.c_str();
}

int main() {
    g_app = new WebApp;
    WebApp& app = *g_app;
    app.timings.startMs = emscripten_get_now();

    // Everything below configures this engine's own assets, preferences and random generator.
    app.engine = std::make_unique<engine::Engine>();
    engine::Assets::SetRoot(kAssetRoot);
    engine::Prefs::Open(engine::MakeLocalStoragePrefsBackend(kPrefsKey));
    engine::Random::Seed(static_cast<uint64_t>(emscripten_get_now() * 1000));
    engine::Analytics::SetSink([](const std::string& line) { emscripten_console_log(("analytics " + line).c_str()); });
    engine::InstallWebHaptics();

    app.platform = engine::CreateWebPlatform(kCanvasId);
    if (app.platform->Graphics() == engine::GraphicsApi::None) {
        Fail("This browser gives the game no WebGL 2, which it needs to draw: " + app.platform->GraphicsError());
    } else {
        engine::RenderService::Start(engine::RenderContext::FromPlatform(*app.platform));
        if (const std::string& why = engine::RenderService::Device().GpuError(); !why.empty())
            Fail("The game cannot draw in this browser: " + why);
    }
    engine::FeedInput(app.platform->PollEvents());

    app.engine->InstallModules();
    try {
        std::string list = kBuiltInScenes;
        if (char* scene = crush_query_scene()) {
            list = scene;
            std::free(scene);
        }
        app.engine->SetSceneList(ReadSceneList(list));
        app.engine->LoadSceneNow(0);
    } catch (const std::exception& e) {
        Fail(e.what());
        return 1;
    }

    app.lastFrame = app.platform->Time();
    // The browser's animation-frame rate; main returns and the page keeps running.
    emscripten_set_main_loop(RunFrame, 0, false);
    return 0;
}

#endif  // __EMSCRIPTEN__
