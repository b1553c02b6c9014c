#include "framework/bootstrap.h"

#include "engine/core/engine.h"
#include "framework/pooling/pooling_system.h"

namespace Brastel {

ENGINE_REGISTER(Bootstrap) {
    t.Field("config", &Bootstrap::config);
    t.ExecutionOrder(500);
    t.StaticMethod("ChangeGameState", &Bootstrap::ChangeGameState);
    t.StaticMethod("GetCurrentGamestate", &Bootstrap::GetCurrentGamestate);
    t.StaticMethod("GetLastGamestate", &Bootstrap::GetLastGamestate);
    t.StaticMethod("SaveGame", &Bootstrap::SaveGame);
    t.StaticMethod("GameRestart", &Bootstrap::GameRestart);
}

Bootstrap::Registry& Bootstrap::registry() {
    static Registry r;
    return r;
}

void Bootstrap::ResetRegistry() { registry() = Registry{}; }

void Bootstrap::ChangeGameState(EGamestate type) {
    Registry& r = registry();
    r.lastState = GetCurrentGamestate();
    r.OnStateChangedEvent.Invoke(type);
}

GameSystem* Bootstrap::GetSystem(std::type_index type) {
    for (auto& [k, s] : registry().systems)
        if (k == type) {
            if (!s->IsAlive()) break;
            return s;
        }
    throw KeyNotFoundException(std::string("no game system of class ") + type.name() + " is registered");
}

EGamestate Bootstrap::GetCurrentGamestate() {
    GameState* s = registry().currentState;
    if (!s) throw NullReferenceException("no game state is current yet");
    return s->Type();
}

EGamestate Bootstrap::GetLastGamestate() { return registry().lastState; }

void Bootstrap::SaveGame() { registry().OnSaveEvent.Invoke(); }

void Bootstrap::GameRestart(int sceneIndex) {
    // A copy: disposing systems must not be able to disturb the walk.
    std::vector<GameState*> states = registry().gameStates;
    for (GameState* s : states) s->Deactivate(true);
    SaveGame();
    Pooling::PoolingSystem::Clear();
    engine::Engine::Current()->LoadScene(sceneIndex);
}

void Bootstrap::Awake() {
    Registry& r = registry();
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
    auto game = std::make_shared<GameData>();
    engine::Instance g;
    g.ptr = game.get();
    g.owner = game;
    g.type = &GameData::StaticType();
    r.itemsToInject.push_back(std::move(g));
    r.OnGamePreStartEvent.Invoke();
    r.OnGameStartEvent.Invoke();
}

void Bootstrap::Update() {
    GameState* s = registry().currentState;
    if (!s) throw NullReferenceException("no game state is current yet");
    s->RunUpdate();
}

void Bootstrap::FixedUpdate() {
    GameState* s = registry().currentState;
    if (!s) throw NullReferenceException("no game state is current yet");
    s->RunFixedUpdate();
}

}  // namespace Brastel
