// Base of every game system: a scene component that its game state calls
// through the contracts it implements, and that receives the shared records
// by injection before its first OnInit.
#pragma once

#include "engine/core/component.h"
#include "framework/contracts.h"
#include "framework/records.h"

namespace Brastel {

class GameSystem : public engine::Component, public virtual IGameSystem {
    ENGINE_OBJECT(GameSystem, engine::Component)
protected:
    // Empty until injection; owned by the hub's injection list, not by systems.
    PlayerData* player = nullptr;
    GameConfig* config = nullptr;
    GameData* game = nullptr;
};

}  // namespace Brastel
