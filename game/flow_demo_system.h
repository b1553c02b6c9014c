// A game system that reports its initialisation: the built-in demonstration
// of the state flow (scenes/flow.json).
#pragma once

#include <string>

#include "framework/game_system.h"

class FlowDemoSystem : public Brastel::GameSystem, public Brastel::IIniting, public Brastel::IUpdating {
    ENGINE_OBJECT(FlowDemoSystem, Brastel::GameSystem)
public:
    void OnInit() override;
    void OnUpdate() override;

    std::string label = "system";
    int updates = 0;
};

// One class per state: the registry keys systems by their exact class.
class LoadingDemoSystem : public FlowDemoSystem {
    ENGINE_OBJECT(LoadingDemoSystem, FlowDemoSystem)
};
class MenuDemoSystem : public FlowDemoSystem {
    ENGINE_OBJECT(MenuDemoSystem, FlowDemoSystem)
};
class PlayDemoSystem : public FlowDemoSystem {
    ENGINE_OBJECT(PlayDemoSystem, FlowDemoSystem)
};
