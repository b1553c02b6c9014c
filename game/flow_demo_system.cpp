/*
 * Logs a system's label, level and lives when it is initialised, with -1 where player or game is
 * null, and counts its updates; the three subclasses register no fields of their own.
 */
#include "game/flow_demo_system.h"

#include "engine/core/log.h"

ENGINE_REGISTER(FlowDemoSystem) {
    t.Field("label", &FlowDemoSystem::label);
    t.Field("updates", &FlowDemoSystem::updates);
}

void FlowDemoSystem::OnInit() {
    engine::Log::Info(label + " initialised (level " + std::to_string(player ? player->Level : -1) + ", lives " +
                      std::to_string(game ? game->Lives : -1) + ")");
}

void FlowDemoSystem::OnUpdate() { ++updates; }

ENGINE_REGISTER(LoadingDemoSystem) {}
ENGINE_REGISTER(MenuDemoSystem) {}
ENGINE_REGISTER(PlayDemoSystem) {}
