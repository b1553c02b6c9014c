/*
 * Builds a running game from a fixed seed, and turns the physics module's accumulated step times
 * into per-frame counters. The constructor resets the registries, creates the engine, installs the
 * modules and only then loads the scene, so loading finds them in place. Around a benchmark loop,
 * StartPhysicsCounters comes first and ReportPhysicsCounters last, as the latter reads the totals
 * and stops the measuring.
 */
#include "support/game_scene.h"

#include "app/autoplayer.h"
#include "engine/core/assets.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/tasks.h"
#include "engine/core/time.h"
#include "engine/physics/physics_module.h"
#include "framework/bootstrap.h"
#include "framework/pooling/pooling_system.h"

GameScene::GameScene(bool autoplay) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    // Each run starts as a new process would: a fresh engine, fresh registries.
    Brastel::Bootstrap::ResetRegistry();
    Brastel::Pooling::PoolingSystem::ResetRegistry();
    eng = std::make_unique<engine::Engine>();
    engine::Assets::SetRoot(CRUSH_SOURCE_DIR "/assets");
    // Seeded before the scene loads, so that random draws made during loading repeat as well.
    engine::Random::Seed(7);
    eng->InstallModules([](const std::string& name) { return name != "RenderModule"; });
    if (autoplay) eng->AddModule(std::make_unique<Autoplayer>(*eng));
    eng->SetSceneList({"scenes/game.json"});
    eng->LoadSceneNow(0);
}

GameScene::~GameScene() { eng.reset(); }

engine::PhysicsModule& GameScene::physics() const { return *eng->GetModule<engine::PhysicsModule>(); }

void StartPhysicsCounters(GameScene& scene) { scene.physics().MeasureSteps(true); }

void ReportPhysicsCounters(GameScene& scene, benchmark::State& st) {
    const engine::PhysicsModule::StepTimes& t = scene.physics().stepTimes();
    double frames = static_cast<double>(st.iterations());
    // A total of 0.3 s over 1,000 frames, for example, gives 300 microseconds per frame.
    auto perFrame = [&](double seconds) { return seconds * 1e6 / frames; };
    st.counters["physics_us"] = perFrame(t.total);
    st.counters["library_us"] = perFrame(t.library);
    st.counters["callbacks_us"] = perFrame(t.callbacks);
    st.counters["layer_us"] = perFrame(t.layer());
    // Reports 0 when no library time was measured, which avoids dividing by zero.
    st.counters["layer_per_library"] = t.library > 0 ? t.layer() / t.library : 0;
    st.counters["steps_per_frame"] = static_cast<double>(t.steps) / frames;
    st.counters["bodies"] = static_cast<double>(scene.physics().world().BodyCount());
    st.counters["parked"] = static_cast<double>(scene.physics().ParkedBodies());
    scene.physics().MeasureSteps(false);
}
