// crush in a web page: the program the page's script (web/page.js) starts.
// The browser's animation frame runs one engine frame at a time; the page
// reads the game's state through crush_status and crush_button_rect. Every
// session is recorded as a replay (engine/host/replay.h) that the page
// can save (crush_replay).
//
// The browser draws nothing and takes no input while the program runs, so
// the start is cut into pieces: main makes the engine and the platform, and
// the animation frames that follow start the render device and the modules,
// then load the first scene's files one at a time
// (engine/core/scene_preload.h), a stretch of about kLoadSliceSeconds each,
// with the page's loading bar moving, before the scene is built and the
// game's first frame runs.
#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/allocation_count.h"
#include "app/board_view.h"
#include "app/run_dump.h"
#include "app/scene_list.h"
#include "app/web_status.h"
#include "engine/audio/audio_module.h"
#include "engine/core/log.h"
#include "engine/core/scene_preload.h"
#include "engine/host/runner.h"
#include "engine/platform/web_platform.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"
#include "game/debug_tools.h"

namespace {

// Where the page's packed files are mounted (emcc --preload-file assets@/assets).
constexpr const char* kAssetRoot = "/assets";
constexpr const char* kBuiltInScenes = "scenes/list.json";
constexpr const char* kCanvasId = "canvas";
// Weight of the newest frame in the reported frame time (about a second's worth of frames).
constexpr double kFrameTimeSmoothing = 1.0 / 60;
// The loading's stretch between two animation frames: the file that crosses
// it ends the stretch, and the largest (the character's mesh) takes about
// 60 ms on a fast machine, so a stretch stays well under the 200 ms at which
// a page feels stuck, and a frame's wait between two costs little.
constexpr double kLoadSliceSeconds = 0.03;

// Tells the page something went wrong, for the player to see.
EM_JS(void, crush_report_error, (const char* message), {
    var m = UTF8ToString(message);
    if (window.crush && typeof window.crush.showError === "function") window.crush.showError(m);
});

// How far the start has got, for the page's loading bar: `done` of `total` pieces.
EM_JS(void, crush_report_loading, (int done, int total), {
    if (window.crush && typeof window.crush.startProgress === "function") window.crush.startProgress(done, total);
});

// ?scene=ASSET_PATH from the page's address, or empty.
EM_JS(char*, crush_query_scene, (), {
    var v = new URLSearchParams(window.location.search).get("scene");
    return v ? allocateUTF8(v) : 0;
});

// Offers the file the program wrote at `path` as a download named `name`,
// then lets go of it (the page's files live in memory).
EM_JS(void, crush_download_file, (const char* path, const char* name), {
    var p = UTF8ToString(path);
    var link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([FS.readFile(p)], { type: "image/png" }));
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    FS.unlink(p);
});

struct WebApp {
    std::unique_ptr<engine::Runner> runner;
    WebTimings timings;
    double frameBegan = 0;
    // The text handed out by the last status call; valid until the next one.
    std::string reply;
    // This session's replay so far.
    std::string replay;
    std::unique_ptr<engine::ReplayRecorder> recorder;
    // The start, until the game plays: the scene list as the page's address
    // names it ("" for the built-in one), what it lists, and its first
    // scene's files loading.
    std::string sceneFile;
    SceneList scenes;
    std::unique_ptr<engine::ScenePreload> preload;
};

// Lives as long as the page.
WebApp* g_app = nullptr;

// The game is loaded and plays: what the page's calls look at is there.
bool Playing() { return g_app && g_app->runner && g_app->runner->started() && !g_app->runner->loading(); }

void Fail(const std::string& message) {
    engine::Log::Error(message);
    crush_report_error(message.c_str());
}

// The start's load step (after the engine's own): the scene list read, then
// one of its first scene's files a call, then the scene built and the
// session's recording begun. False once the game is ready to play.
bool LoadPiece() {
    WebApp& app = *g_app;
    engine::Runner& r = *app.runner;
    if (!app.preload) {
        if (r.platform().Graphics() == engine::GraphicsApi::None)
            Fail("This browser gives the game no WebGL 2, which it needs to draw: " + r.platform().GraphicsError());
        else if (const std::string& why = engine::RenderService::Device().GpuError(); !why.empty())
            Fail("The game cannot draw in this browser: " + why);
        app.scenes = ReadSceneList(app.sceneFile.empty() ? kBuiltInScenes : app.sceneFile);
        app.preload = std::make_unique<engine::ScenePreload>(app.scenes.scenes.front());
        return true;
    }
    // The scene's build is the last piece.
    if (app.preload->Next()) {
        crush_report_loading(app.preload->done(), app.preload->found() + 1);
        return true;
    }
    const int pieces = app.preload->found() + 1;
    try {
        StartGame(r, std::move(app.scenes));
    } catch (...) {
        // Nothing was loaded, so there is nothing to save over the player's progress.
        r.onLeave = nullptr;
        throw;
    }
    crush_report_loading(pieces, pieces);
    app.recorder = std::make_unique<engine::ReplayRecorder>(r.engine(), engine::RecordingHeader(r, app.sceneFile),
                                                           GameRecords(), [](const std::string& line) { g_app->replay += line; });
    r.recorder = app.recorder.get();
    r.engine().Service<DebugOverlay>().SetAllocationCounter(&AllocationsSoFar);
    if (auto* rm = r.engine().GetModule<engine::RenderModule>())
        rm->onScreenshotWritten = [](const std::string& path) {
            const std::string name = path.substr(path.find_last_of('/') + 1);
            crush_download_file(path.c_str(), name.c_str());
            engine::Log::Info("the screenshot is offered as the download " + name);
        };
    return false;
}

void AfterFrame() {
    WebApp& app = *g_app;
    const double ended = emscripten_get_now();
    double& avg = app.timings.frameMs;
    avg = avg == 0 ? ended - app.frameBegan : avg + (ended - app.frameBegan - avg) * kFrameTimeSmoothing;
    if (app.timings.firstFrameMs < 0)
        if (auto* rm = app.runner->engine().GetModule<engine::RenderModule>(); rm && rm->lastStats().drawn)
            app.timings.firstFrameMs = ended;
}

}  // namespace

// JSON texts for the page's script; the pointer stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* crush_status() {
    if (!Playing()) return "null";
    engine::Runner& r = *g_app->runner;
    engine::Json status = WebStatus(r.engine(), g_app->timings, r.platform().GraphicsError());
    // Paused until a tap since the page came back from hidden or from a lost context.
    status["held"] = r.held();
    // The host's volume (crush_set_volume).
    auto* audio = r.engine().GetModule<engine::AudioModule>();
    status["volume"] = audio ? audio->masterVolume() : 1.0f;
    g_app->reply = status.dump();
    return g_app->reply.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* crush_button_rect(const char* name) {
    if (!Playing() || !name) return "null";
    g_app->reply = WebButtonRect(g_app->runner->engine(), name).dump();
    return g_app->reply.c_str();
}

// The level label's rectangle, as crush_button_rect gives a button's.
extern "C" EMSCRIPTEN_KEEPALIVE const char* crush_label_rect() {
    if (!Playing()) return "null";
    auto r = board_view::LevelLabelScreenRect(g_app->runner->engine().world());
    g_app->reply = r ? engine::Json{{"x", r->x}, {"y", r->y}, {"width", r->width}, {"height", r->height}}.dump() : "null";
    return g_app->reply.c_str();
}

// The session's replay up to the last frame run, ended there: a file that
// replays as it is. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* crush_replay() {
    if (!g_app || !g_app->runner || !g_app->recorder) return "";
    g_app->reply = g_app->replay + g_app->recorder->ClosingLines(g_app->runner->framesRun());
    return g_app->reply.c_str();
}

// The host's pause (an ad's container, a page script): 1 holds the game
// paused until crush_hold(0) or a tap, as after a hidden page.
extern "C" EMSCRIPTEN_KEEPALIVE void crush_hold(int on) {
    if (!Playing()) return;
    if (on)
        g_app->runner->Hold();
    else
        g_app->runner->Resume();
}

// The host's volume for the whole game, 0 to 1 (0: muted), apart from the
// player's own sound switch, which stays as the player left it.
extern "C" EMSCRIPTEN_KEEPALIVE void crush_set_volume(double volume) {
    if (!Playing()) return;
    engine::EngineScope scope(g_app->runner->engine());
    if (auto* audio = g_app->runner->engine().GetModule<engine::AudioModule>())
        audio->SetMasterVolume(static_cast<float>(volume));
}

// The figures overlay (F3 on a keyboard), for the page's menu; 1 when it is
// now shown.
extern "C" EMSCRIPTEN_KEEPALIVE int crush_toggle_overlay() {
    if (!Playing()) return 0;
    DebugOverlay& overlay = g_app->runner->engine().Service<DebugOverlay>();
    overlay.Toggle();
    return overlay.shown() ? 1 : 0;
}

// A picture of the next frame (F12 on a keyboard), offered as a download.
extern "C" EMSCRIPTEN_KEEPALIVE void crush_screenshot() {
    if (Playing()) TakeScreenshot(g_app->runner->engine());
}

int main() {
    g_app = new WebApp;
    WebApp& app = *g_app;
    app.timings.startMs = emscripten_get_now();

    engine::RunConfig rc;
    rc.assetRoot = kAssetRoot;
    rc.seed = static_cast<uint64_t>(emscripten_get_now() * 1000);
    rc.loadSlice = kLoadSliceSeconds;
    app.runner = std::make_unique<engine::Runner>(rc);
    engine::Runner& runner = *app.runner;
    // The preference store under the platform's default localStorage key;
    // the engine's own start (the render device, the modules) is the first load step.
    if (runner.Start([] { return engine::CreateWebPlatform(kCanvasId); })) return 1;

    if (char* scene = crush_query_scene()) {
        app.sceneFile = scene;
        std::free(scene);
    }
    runner.AddLoadStep(&LoadPiece);

    runner.beforeFrame = [] { g_app->frameBegan = emscripten_get_now(); };
    runner.afterFrame = [](long long) {
        AfterFrame();
        return false;
    };
    // A scene that can't be loaded, at the start or mid-game: stop there rather than run on half-made.
    runner.onError = [](const std::string& message) { crush_report_error(message.c_str()); };
    return runner.Run();
}

#endif  // __EMSCRIPTEN__
