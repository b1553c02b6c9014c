#include "engine/host/runner.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/audio/audio_module.h"
#include "engine/core/analytics.h"
#include "engine/core/assets.h"
#include "engine/core/callback_guard.h"
#include "engine/core/haptics.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/host/input_bridge.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"

namespace engine {

namespace {
void StartRendering(Engine& engine, const Platform& p) {
    EngineScope scope(engine);
    RenderOptions options;
    if (int side = p.ShadowMapSize(); side > 0) options.shadowMapSize = side;
    RenderService::Start(RenderContextOf(p), options);
}
}  // namespace

Runner::Runner(RunConfig config) : config_(std::move(config)) {}

Runner::~Runner() {
    if (engine_) engine_->Shutdown();
    // The engine takes its assets and then its render device with it: the GPU
    // objects go before the context that holds them.
    engine_.reset();
    // The haptics backend and the analytics sink, which may call into the
    // platform, went with the engine.
    if (platform_) platform_->SetLeaveHandler({});
    platform_.reset();
}

int Runner::Start(const std::function<std::unique_ptr<Platform>()>& makePlatform) {
    // The engine first: what follows configures its own state.
    auto engine = std::make_unique<Engine>();
    EngineScope scope(*engine);
    Assets::SetRoot(config_.assetRoot);
    Random::Seed(config_.seed);
    if (!config_.analyticsFile.empty() && !Analytics::OpenFile(config_.analyticsFile)) return 2;
    platform_ = makePlatform();
    if (!platform_) return 1;

    if (config_.memoryPrefs)
        Prefs::OpenMemory();
    else
        Prefs::Open(platform_->CreatePrefsBackend());
    Haptics::SetBackend(platform_->HapticsBackend());
    if (config_.analyticsFile.empty()) Analytics::SetSink(platform_->AnalyticsSink());
    platform_->SetLeaveHandler([this] {
        if (onLeave) onLeave();
    });
    engine_ = std::move(engine);
    if (!config_.loadSlice) {
        StartEngine();
        lastTime_ = platform_->Time();
        return 0;
    }
    // The render device's start (shaders, the glyph atlas) and the modules'
    // are a good part of the start: where the platform must get control
    // back often they are the first load step.
    loadSteps_.insert(loadSteps_.begin(), [this] {
        StartEngine();
        return false;
    });
    return 0;
}

void Runner::StartEngine() {
    Engine& engine = *engine_;
    EngineScope scope(engine);
    if (platform_->Presents() && platform_->Graphics() != GraphicsApi::None) StartRendering(engine, *platform_);
    // A run that shows nothing, takes no screenshot and has no sound device
    // may never read a picture's pixels or a sound's samples: they wait for
    // a first use, which is then the only cost (a window or a device decodes
    // them all at load, so no frame of play does).
    const bool sounds = platform_->Sounds() && !AudioModule::Disabled();
    Assets::DecodeAtFirstUse(!platform_->Presents() && config_.screenshot.empty() && !sounds);
    // The scene loads before the first poll; it lays itself out for this size.
    const InputSnapshot& first = platform_->Input();
    if (first.width > 0 && first.height > 0) Screen::SetSize(first.width, first.height);

    // CRUSH_NO_AUDIO leaves the sound module out altogether. A recording
    // (headless: nobody watches) keeps its frames to the wall clock, so every
    // sound lands at its frame.
    engine.InstallModules([](const std::string& name) { return name != "AudioModule" || !AudioModule::Disabled(); });
    // Nothing is shown: no frame is built until a screenshot asks for one.
    if (auto* rm = engine.GetModule<RenderModule>(); rm && !platform_->Presents()) rm->SetDrawing(false);
    soundPending_ = engine.GetModule<AudioModule>() && platform_->Sounds();
}

int Runner::Run() {
    platform_->DriveFrames([this] { return Step(); });
    return status_;
}

bool Runner::Continues() const {
    return !stopped_ && !(config_.frames && frames_ >= *config_.frames) && !engine_->quitRequested() &&
           !platform_->ShouldClose();
}

float Runner::FrameTime(double now) const {
    if (config_.frameTime) return *config_.frameTime;
    if (auto fixed = platform_->DefaultFrameTime()) return *fixed;
    return static_cast<float>(std::min(now - lastTime_, kMaxFrameSeconds));
}

void Runner::AddLoadStep(std::function<bool()> step) { loadSteps_.push_back(std::move(step)); }

void Runner::Load() {
    const double began = platform_->Time();
    try {
        EngineScope scope(*engine_);
        while (!loadSteps_.empty()) {
            if (!loadSteps_.front()()) loadSteps_.erase(loadSteps_.begin());
            if (config_.loadSlice && platform_->Time() - began >= *config_.loadSlice) break;
        }
    } catch (const std::exception& e) {
        Log::Error(e.what());
        if (onError) onError(e.what());
        status_ = 1;
        stopped_ = true;
    }
    // The first frame's time runs from the end of the loading.
    lastTime_ = platform_->Time();
}

bool Runner::Step() {
    if (over_) return false;
    if (!Continues()) {
        End();
        return false;
    }
    if (!loadSteps_.empty()) {
        Load();
        if (Continues()) return true;
        End();
        return false;
    }
    try {
        const bool lastFrame = config_.frames && frames_ + 1 == *config_.frames;
        if (lastFrame && !config_.screenshot.empty() && !platform_->Presents()) {
            StartRendering(*engine_, *platform_);
            if (auto* rm = engine_->GetModule<RenderModule>()) {
                rm->SetDrawing(true);
                rm->RequestScreenshot(config_.screenshot);
            }
        }
        if (beforeFrame) beforeFrame();
        OpenSound();
        const InputSnapshot& polled = platform_->PollEvents();
        const double now = platform_->Time();
        FollowGraphics();
        if (platform_->TakeHoldRequest() && !replay) Hold();
        if (platform_->Away()) {
            // No frames now: the sound would play on alone.
            if (!wasAway_) SuspendSound(true);
            wasAway_ = true;
            lastTime_ = now;
            return true;
        }
        if (wasAway_) {
            wasAway_ = false;
            Hold();
        }
        float dt = FrameTime(now);
        lastTime_ = now;
        if (replay) {
            dt = replay->FrameStarts(*engine_, frames_);
        } else {
            FeedInput(*engine_, GameInput(polled));
            if (recorder) recorder->FrameStarts(frames_, dt);
        }
        engine_->Frame(dt);
        platform_->SwapBuffers();
        ++frames_;
        if (recorder) recorder->FrameEnded(frames_);
        if (replay && !replay->FrameEnded(*engine_, frames_)) stopped_ = true;
        if (afterFrame && afterFrame(frames_)) stopped_ = true;
    } catch (const std::exception& e) {
        Log::Error(e.what());
        if (onError) onError(e.what());
        status_ = 1;
        stopped_ = true;
    }
    if (Continues()) return true;
    End();
    return false;
}

void Runner::OpenSound() {
    if (!soundPending_ || !platform_->SoundAllowed()) return;
    soundPending_ = false;
    if (auto* audio = engine_->GetModule<AudioModule>()) audio->OpenDevice({.paceFrames = !platform_->Presents()});
}

void Runner::Hold() {
    if (held_ || !engine_) return;
    held_ = true;
    heldScale_ = engine_->clock().timeScale();
    engine_->clock().SetTimeScale(0);
    SuspendSound(true);
}

void Runner::Resume() {
    if (!held_) return;
    held_ = false;
    engine_->clock().SetTimeScale(heldScale_);
    SuspendSound(false);
}

void Runner::SuspendSound(bool suspended) {
    if (auto* audio = engine_->GetModule<AudioModule>()) audio->SetSuspended(suspended);
}

void Runner::FollowGraphics() {
    if (!platform_->Presents()) return;
    if (platform_->GraphicsLost()) {
        // Without a context there was nothing on a GPU to lose.
        if (graphicsDropped_ || platform_->Graphics() == GraphicsApi::None) return;
        graphicsDropped_ = true;
        Log::Warning("the graphics context was lost; the game waits for it to come back");
        // What the device holds is gone with the context; the assets keep
        // their data and make their GPU copies again in the next device.
        EngineScope scope(*engine_);
        RenderService::Start(RenderContext{});
        return;
    }
    if (!graphicsDropped_) return;
    graphicsDropped_ = false;
    if (platform_->Graphics() == GraphicsApi::None)
        throw std::runtime_error("the graphics context was lost and did not come back: " + platform_->GraphicsError());
    StartRendering(*engine_, *platform_);
    if (const std::string& why = RenderService::Device(*engine_).GpuError(); !why.empty())
        throw std::runtime_error("the graphics context came back but cannot draw: " + why);
    Log::Info("the graphics context is back; everything on the GPU was made again");
}

const InputSnapshot& Runner::GameInput(const InputSnapshot& polled) {
    if (!held_ && !swallowing_) return polled;
    gameInput_ = polled;
    PointerState& p = gameInput_.pointer;
    if (held_ && (p.pressed || !polled.keysPressed.empty() || !polled.buttonsPressed.empty())) {
        Resume();
        swallowing_ = p.down;
        gameInput_.keysPressed.clear();
        gameInput_.buttonsPressed.clear();
    } else if (swallowing_ && !p.down) {
        swallowing_ = false;
    }
    // A pointer the game still thinks is down (held when the hold began) is let go.
    p.released = engine_->input().GetMouseButton(0);
    p.pressed = false;
    p.down = false;
    if (held_) {
        gameInput_.keysPressed.clear();
        gameInput_.buttonsPressed.clear();
    }
    return gameInput_;
}

void Runner::End() {
    if (over_) return;
    over_ = true;
    if (recorder) recorder->End(frames_);
    if (onLeave) onLeave();
    {
        EngineScope scope(*engine_);
        engine_->Service<CallbackFailures>().ReportRepeats();
    }
    if (config_.screenshot.empty()) return;
    auto* rm = engine_->GetModule<RenderModule>();
    if (!rm) return;
    if (platform_->Presents()) {
        std::string error;
        if (rm->SaveScreenshot(config_.screenshot, &error)) {
            Log::Info("screenshot written to " + config_.screenshot);
        } else {
            Log::Error("the screenshot file " + error);
            if (!status_) status_ = 2;
        }
    } else if (!rm->screenshotError().empty() && !status_) {
        status_ = 2;
    }
}

ReplayHeader RecordingHeader(Runner& runner, const std::string& sceneFile) {
    Engine& engine = runner.engine();
    EngineScope scope(engine);
    ReplayHeader h;
    h.build = BuildIdentity();
    h.platform = std::string(runner.platform().Name());
    h.sceneFile = sceneFile;
    h.scenes = engine.sceneList();
    h.seed = runner.config().seed;
    h.prefs = Prefs::All();
    h.width = engine.screen().width();
    h.height = engine.screen().height();
    return h;
}

}  // namespace engine
