// One game state with its systems sorted by contract, and its state chain:
// the ordered states whose systems run together while it is current.
//
// A plain object (not a component), owned by the hub's registry; systems are
// owned by the scene. The per-frame work is two nested loops over arrays
// prepared at construction; activation only swaps array pointers.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "framework/contracts.h"
#include "framework/records.h"

namespace Brastel {

class GameState final : public std::enable_shared_from_this<GameState> {
public:
    GameState(EGamestate type, bool isRestarting, std::vector<EGamestate> additionalScreens,
              std::vector<engine::Component*> systems);

    const std::vector<IGameSystem*>& Systems() const { return systems_; }
    const std::vector<IIniting*>& InitingSystem() const { return initingSystem_; }
    const std::vector<IDisposing*>& DisposingSystem() const { return disposingSystem_; }
    // Null until the first activation, then the empty list until the deferred
    // restore, then the prepared list.
    const std::vector<IUpdating*>* UpdateSystems() const { return updateSystems_; }
    const std::vector<IFixedUpdating*>* FixedUpdateSystems() const { return fixedUpdateSystems_; }
    const std::vector<GameState*>& StatesIncludingSubstates() const { return statesIncludingSubstates_; }
    const std::vector<EGamestate>& AdditionalScreens() const { return additionalScreens_; }
    EGamestate Type() const { return type_; }
    bool isRestarting() const { return isRestarting_; }

    bool isInited = false;

    // Chain = the given states before, the current chain, the given states after.
    void ContactStates(const std::vector<GameState*>& statesInTheBegining, const std::vector<GameState*>& statesInTheEnd);
    void Activate();
    void Deactivate(bool ignoreCheck = false);
    void RunUpdate();
    void RunFixedUpdate();

private:
    void Setup();
    void HandleScreens(GameState* s);
    void PrepareUpdatingSystems(GameState* s);
    void HandleInit(GameState* s);

    std::vector<IGameSystem*> systems_;
    std::vector<IIniting*> initingSystem_;
    std::vector<IDisposing*> disposingSystem_;
    std::vector<IUpdating*> setupedUpdateSystems_;
    std::vector<IFixedUpdating*> setupedFixedUpdateSystem_;
    const std::vector<IUpdating*>* updateSystems_ = nullptr;
    const std::vector<IFixedUpdating*>* fixedUpdateSystems_ = nullptr;
    std::vector<GameState*> statesIncludingSubstates_;
    std::vector<EGamestate> additionalScreens_;
    EGamestate type_;
    bool isRestarting_;
};

}  // namespace Brastel
