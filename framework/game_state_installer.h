// Builds the game states, their chains and the state machine from the
// scene's state descriptions, and turns the hub's start event and state
// change requests into activations and transitions.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "framework/fsm_processor.h"
#include "framework/game_state.h"
#include "framework/game_state_setuper.h"

namespace Brastel {

class GameStateInstaller : public engine::Component {
    ENGINE_OBJECT(GameStateInstaller, engine::Component)
public:
    void Start() override;
    // Leaves the hub's events and takes this scene's states out of the hub:
    // the hub outlives this scene, its systems don't.
    void OnDestroy() override;

    const FSMProcessor<EGamestate, GameState*>& machine() const { return fsm; }
    const std::vector<EGamestate>& startOrder() const { return statesOrder; }

private:
    void InstallGameStates(std::vector<EGamestate>& order, FSMProcessor<EGamestate, GameState*>& machine);
    void ProcessSceneDescriptions(FSMProcessor<EGamestate, GameState*>& machine);
    void ActivateStates();
    void ChangeGameState(EGamestate type);

    bool useArray = false;
    bool getFromScene = false;
    std::vector<EGamestate> gameStatesOrder;
    EGamestate firstGameState = EGamestate::Loading;
    std::vector<engine::Ref<GameStateSetuper>> gameStateSetupers;
    FSMProcessor<EGamestate, GameState*> fsm;
    std::vector<EGamestate> statesOrder;
    // The states of `fsm`, kept alive as long as the machine refers to them.
    std::vector<std::shared_ptr<GameState>> ownStates;
};

}  // namespace Brastel
