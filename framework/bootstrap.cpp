/*
 * Drives the framework from the engine's callbacks and holds the registry that the other pieces
 * share. A check at scene load insists on one complete hub. Awake then resets the per-scene data,
 * and Start fills the injection list, raises the two start events and expects a current state to
 * exist afterwards. From then on Update and FixedUpdate forward to that state, while the static
 * calls reach states, systems and saving through the same registry.
 */
#include "framework/bootstrap.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_loader.h"
#include "framework/game_state_installer.h"
#include "framework/game_state_setuper.h"
#include "framework/injections_installer.h"
#include "framework/save/player_data_installer.h"
#include "engine/core/log.h"
#include "framework/pooling/pooling_system.h"
#include "engine/core/reflection.h"

namespace Brastel {

ENGINE_REGISTER(Bootstrap) {
    t.Field("config", &Bootstrap::config);
    // Lower orders start and update first, so components below 500 have had their turn before the
    // hub's.
    t.ExecutionOrder(500);
    t.StaticMethod("ChangeGameState", &Bootstrap::ChangeGameState);
    t.StaticMethod("GetCurrentGamestate", &Bootstrap::GetCurrentGamestate);
    t.StaticMethod("GetLastGamestate", &Bootstrap::GetLastGamestate);
    t.StaticMethod("SaveGame", &Bootstrap::SaveGame);
    t.StaticMethod("GameRestart", &Bootstrap::GameRestart);
}

namespace {

// A scene that uses the framework holds exactly one hub: a Bootstrap with the
// three installers the start sequence relies on. Refused at load otherwise,
// since each gap ends in a game that never starts or in systems without their
// records.
void CheckHub(const engine::SceneContents& scene) {
    std::vector<Bootstrap*> hubs;
    engine::Component* framework = nullptr;  // the first of the framework's components
    std::vector<GameStateInstaller*> states;
    std::vector<PlayerDataInstaller*> players;
    std::vector<InjectionsInstaller*> injections;
    for (engine::GameObject* g : scene.objects())
        for (auto& owned : g->components()) {
            engine::Component* c = owned.get();
            // Each cast once: a scene has hundreds of components.
            auto* b = dynamic_cast<Bootstrap*>(c);
            auto* s = dynamic_cast<GameStateInstaller*>(c);
            auto* p = dynamic_cast<PlayerDataInstaller*>(c);
            auto* i = dynamic_cast<InjectionsInstaller*>(c);
            if (b) hubs.push_back(b);
            if (s) states.push_back(s);
            if (p) players.push_back(p);
            if (i) injections.push_back(i);
            // Setupers and game systems also mark a scene as using the framework, so a scene with
            // one stray system and no hub is refused.
            if (!framework && (b || s || p || i || dynamic_cast<GameStateSetuper*>(c) || dynamic_cast<GameSystem*>(c)))
                framework = c;
        }
    if (!framework) return;  // not a game scene
    // The code further down indexes hubs[0], so it relies on Fail not returning.
    if (hubs.empty())
        scene.Fail(scene.PathOf(framework),
                   "the scene has no Bootstrap: the game needs one hub object with Bootstrap, GameStateInstaller, "
                   "PlayerDataInstaller and InjectionsInstaller");
    if (hubs.size() > 1)
        scene.Fail(scene.PathOf(hubs[1]), "a second Bootstrap (the first is at " + scene.PathOf(hubs[0]) +
                                              "): the scene must have one hub");
    // Runs once the single hub is known, because a missing installer is reported at the hub's path
    // and a duplicate at its own.
    auto one = [&](const auto& found, const char* cls) {
        // Appended piece by piece: GCC 12 takes a chain of + on a literal
        // string for an out-of-bounds copy (-Warray-bounds).
        if (found.size() == 1) return;
        const std::string name = cls;
        if (found.empty()) {
            std::string msg = "the hub has no ";
            msg += name;
            msg += ": the game can't start without it";
            scene.Fail(scene.PathOf(hubs[0]->gameObject()) + "/components", msg);
        }
        if (found.size() > 1) {
            std::string msg = "a second ";
            msg += name;
            msg += " (the first is at ";
            msg += scene.PathOf(found[0]);
            msg += "): the scene must have one";
            scene.Fail(scene.PathOf(found[1]), msg);
        }
    };
    one(states, "GameStateInstaller");
    one(players, "PlayerDataInstaller");
    one(injections, "InjectionsInstaller");
}

// The comma expression makes the call during static initialisation and yields true; the variable
// exists only to trigger it.
const bool hubCheckAdded = (engine::SceneLoader::AddSceneCheck(&CheckHub), true);

}  // namespace

Bootstrap::Registry& Bootstrap::registry() {
    // Built on first use, so callers don't depend on the order of static initialisation.
    static Registry r;
    return r;
}

void Bootstrap::ResetRegistry() { registry() = Registry{}; }

void Bootstrap::DropSceneStates() {
    Registry& r = registry();
    r.currentState = nullptr;
    r.gameStates.clear();
    r.systems.clear();
    // Released last, after the raw pointers to these states are gone.
    r.ownedStates.clear();
}

bool Bootstrap::SceneStartFailed() {
    const Registry& r = registry();
    // Also true between Awake and the end of Start, so ask only after Start has run.
    return r.hubPresent && !r.started;
}

namespace {
// Said once per scene: every frame would repeat the same line.
void ReportNoState() {
    auto& r = Bootstrap::registry();
    if (r.failureReported) return;
    r.failureReported = true;
    engine::Log::Error("the game did not start: no game state is current (the state installation failed or is missing)");
}
}  // namespace

void Bootstrap::ChangeGameState(EGamestate type) {
    Registry& r = registry();
    // With no current state this throws before lastState is touched or the event raised. After a
    // refused change, lastState equals the state that stays current.
    r.lastState = GetCurrentGamestate();
    r.OnStateChangedEvent.Invoke(type);
}

GameSystem* Bootstrap::GetSystem(std::type_index type) {
    for (auto& [k, s] : registry().systems)
        if (k == type) {
            // A destroyed system counts as missing, so the search ends in the exception below.
            if (!s->IsAlive()) break;
            return s;
        }
    // Name the class as the scene and the reflection tables spell it.
    std::string name = type.name();
    for (const engine::TypeInfo* t : engine::TypeInfo::All())
        if (t->cpp == type) {
            name = t->name;
            break;
        }
    throw KeyNotFoundException("no game system of class " + name + " is registered");
}

EGamestate Bootstrap::GetCurrentGamestate() {
    GameState* s = registry().currentState;
    if (!s) throw NullReferenceException("no game state is current yet");
    return s->Type();
}

EGamestate Bootstrap::GetLastGamestate() { return registry().lastState; }

void Bootstrap::SaveGame() { registry().OnSaveEvent.Invoke(); }

void Bootstrap::GameRestart(int sceneIndex) {
    // Before anything is disposed: without an engine nothing happens but the error.
    engine::Engine& eng = engine::Engine::CurrentFor("Bootstrap::GameRestart");
    // A copy: disposing systems must not be able to disturb the walk.
    std::vector<GameState*> states = registry().gameStates;
    // Covers every state, not just the current one, and comes before SaveGame, so what systems
    // write while being disposed is in place when the save event fires.
    for (GameState* s : states) s->Deactivate(true);
    SaveGame();
    Pooling::PoolingSystem::Clear();
    eng.LoadScene(sceneIndex);
}

void Bootstrap::Awake() {
    Registry& r = registry();
    // The injection list and lastState are left alone and carry over from scene to scene.
    DropSceneStates();
    r.hubPresent = true;
    r.started = false;
    r.failureReported = false;
    // Drops the old scene's subscribers, and also anyone who subscribed before this Awake ran, so
    // subscribe later than that.
    r.OnSaveEvent.Clear();
    r.OnGamePreStartEvent.Clear();
    r.OnGameStartEvent.Clear();
    r.OnStateChangedEvent.Clear();
}

void Bootstrap::Start() {
    Registry& r = registry();
    engine::Instance cfg;
    if (config) {
        cfg.ptr = config;
        cfg.type = &config->ClassInfo();
    }
    r.itemsToInject.push_back(cfg);
    // A fresh record for each scene start; being appended last, it wins over the earlier ones.
    auto game = std::make_shared<GameData>();
    engine::Instance g;
    g.ptr = game.get();
    // The list shares ownership, so the record outlives this function.
    g.owner = game;
    g.type = &GameData::StaticType();
    r.itemsToInject.push_back(std::move(g));
    // Both entries must be in the list before this, since handlers of the start events may read
    // it.
    r.OnGamePreStartEvent.Invoke();
    r.OnGameStartEvent.Invoke();
    // Setting currentState is left to the event handlers, so it can only be judged after both
    // events.
    if (!r.currentState) {
        ReportNoState();
        return;
    }
    r.started = true;
}

void Bootstrap::OnDestroy() {
    Registry& r = registry();
    // With the hub gone, SceneStartFailed answers false instead of blaming a scene without one.
    r.hubPresent = false;
    r.started = false;
}

void Bootstrap::Update() {
    // Read afresh on each call; a state change made during RunUpdate reaches this method on the
    // next frame.
    GameState* s = registry().currentState;
    if (!s) return ReportNoState();
    s->RunUpdate();
}

void Bootstrap::FixedUpdate() {
    GameState* s = registry().currentState;
    if (!s) return ReportNoState();
    s->RunFixedUpdate();
}

}  // namespace Brastel
