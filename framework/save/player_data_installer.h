// Reads the player record from the store once per scene load, hands it to
// the hub's injection list, and writes it back on the hub's save event.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "framework/records.h"

namespace Brastel {

class PlayerDataInstaller : public engine::Component {
    ENGINE_OBJECT(PlayerDataInstaller, engine::Component)
public:
    static constexpr const char* saveKey = "saveKey";

    void Start() override;
    // Leaves the hub's save event: the hub outlives this scene.
    void OnDestroy() override;
    std::shared_ptr<PlayerData> HandlePlayerData();
    void Save();

    // The live record of this scene, shared with every system by injection.
    std::shared_ptr<PlayerData> data;

    // Editor settings; nothing reads them: the record always comes from the store.
    bool isTesting = false;
    PlayerData playerData;
};

}  // namespace Brastel
