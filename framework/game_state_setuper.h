// Describes one game state in the scene; its systems are the game system
// components on the direct, active children of its object.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "framework/records.h"

namespace Brastel {

// Holds data only; GameStateInstaller reads it while building the states and writes nothing back.
class GameStateSetuper : public engine::Component {
    ENGINE_OBJECT(GameStateSetuper, engine::Component)
public:
    EGamestate Type() const { return type; }
    bool IsRestarting() const { return isRestarting; }
    // When false, the installer passes an empty screen list even if additionalScreens is filled.
    bool UseAdditionalScreens() const { return useAdditionalScreens; }
    bool UseAdditionalStates() const { return useAdditionalStates; }
    const std::vector<EGamestate>& AdditionalStatesInTheBegining() const { return additionalStatesInTheBegining; }
    const std::vector<EGamestate>& AdditionalStatesInTheEnd() const { return additionalStatesInTheEnd; }
    const std::vector<EGamestate>& AdditionalScreens() const { return additionalScreens; }
    const std::vector<EGamestate>& AllowedTransitions() const { return allowedTransitions; }

private:
    // The key of this state in the machine; other descriptions name it in their chains by this
    // value.
    EGamestate type = EGamestate::Loading;
    bool isRestarting = false;
    bool useAdditionalScreens = false;
    bool useAdditionalStates = false;
    std::vector<EGamestate> allowedTransitions;
    // Order counts: the installer passes these on in list order, to run ahead of the state's
    // current chain.
    std::vector<EGamestate> additionalStatesInTheBegining;
    std::vector<EGamestate> additionalStatesInTheEnd;
    std::vector<EGamestate> additionalScreens;
};

}  // namespace Brastel
