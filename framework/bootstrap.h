// The hub: where the engine's callbacks enter the framework, and the static
// registry every other framework piece fills or reads.
//
// The registry lives for the whole process; scene reloads replace the states
// and systems (the installer) and drop event subscribers (at creation), while
// the injection list only grows, so the newest entries win.
#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "framework/errors.h"
#include "framework/game_state.h"
#include "framework/game_system.h"
#include "framework/records.h"

namespace Brastel {

class Bootstrap : public engine::Component {
    ENGINE_OBJECT(Bootstrap, engine::Component)
public:
    // The configuration asset, appended to the injection list at start. Must be set.
    GameConfig* config = nullptr;

    // Requests a state change; the state machine judges it. When this returns
    // the new state (or the old one, re-activated after a refusal) is current.
    static void ChangeGameState(EGamestate type);
    // The system registered under exactly class T; KeyNotFoundException otherwise.
    template <class T>
    static T* GetSystem() {
        return dynamic_cast<T*>(GetSystem(typeid(T)));
    }
    static GameSystem* GetSystem(std::type_index type);
    // NullReferenceException before the states are installed.
    static EGamestate GetCurrentGamestate();
    // 0 (no state) until the first change request of the process.
    static EGamestate GetLastGamestate();
    static void SaveGame();
    // Disposes every state's systems, saves, clears the pools and loads the
    // scene with that build index at the end of the frame.
    static void GameRestart(int sceneIndex);

    // True while the current scene has a hub whose start sequence did not
    // bring up a game state (an installer failed, or none is there). The
    // failure is logged once; a headless run stops on it.
    static bool SceneStartFailed();

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Framework-internal registry.
    struct Registry {
        EGamestate lastState = static_cast<EGamestate>(0);
        GameState* currentState = nullptr;
        std::vector<GameState*> gameStates;
        // Keeps this scene's states alive (deferred restores may still refer to them).
        std::vector<std::shared_ptr<GameState>> ownedStates;
        // In order of registration; keyed by the exact class.
        std::vector<std::pair<std::type_index, GameSystem*>> systems;
        std::vector<engine::Instance> itemsToInject;
        engine::Event<> OnSaveEvent;
        engine::Event<> OnGamePreStartEvent;
        engine::Event<> OnGameStartEvent;
        engine::Event<EGamestate> OnStateChangedEvent;
        // The scene's hub exists / finished its start with a current state /
        // has said that it could not.
        bool hubPresent = false;
        bool started = false;
        bool failureReported = false;
    };
    static Registry& registry();
    // Forgets the states and systems of the scene that is going away, so
    // nothing reaches its destroyed systems (the restart into a scene whose
    // installation fails finds no current state instead).
    static void DropSceneStates();

private:
    friend void ResetRegistries();
    static void ResetRegistry();
};

}  // namespace Brastel
