/*
 * Registers the description's data with the engine's reflection in two forms: the private fields
 * under their member names and the getters as capitalised properties. GameStateInstaller uses
 * neither form; it calls the C++ getters directly while it builds the states.
 */
#include "framework/game_state_setuper.h"
#include "engine/core/reflection.h"

namespace Brastel {

ENGINE_REGISTER(GameStateSetuper) {
    using engine::Access;
    // The string is the name reflection knows, so renaming the member alone doesn't change it.
    t.Field("type", &GameStateSetuper::type, Access::Private);
    t.Field("isRestarting", &GameStateSetuper::isRestarting, Access::Private);
    t.Field("useAdditionalScreens", &GameStateSetuper::useAdditionalScreens, Access::Private);
    t.Field("useAdditionalStates", &GameStateSetuper::useAdditionalStates, Access::Private);
    t.Field("allowedTransitions", &GameStateSetuper::allowedTransitions, Access::Private);
    t.Field("additionalStatesInTheBegining", &GameStateSetuper::additionalStatesInTheBegining, Access::Private);
    t.Field("additionalStatesInTheEnd", &GameStateSetuper::additionalStatesInTheEnd, Access::Private);
    t.Field("additionalScreens", &GameStateSetuper::additionalScreens, Access::Private);
    // From here on each property is bound to a getter alone; no setter is passed.
    t.Property("Type", &GameStateSetuper::Type);
    t.Property("IsRestarting", &GameStateSetuper::IsRestarting);
    t.Property("UseAdditionalScreens", &GameStateSetuper::UseAdditionalScreens);
    t.Property("UseAdditionalStates", &GameStateSetuper::UseAdditionalStates);
    t.Property("AdditionalStatesInTheBegining", &GameStateSetuper::AdditionalStatesInTheBegining);
    t.Property("AdditionalStatesInTheEnd", &GameStateSetuper::AdditionalStatesInTheEnd);
    t.Property("AdditionalScreens", &GameStateSetuper::AdditionalScreens);
    t.Property("AllowedTransitions", &GameStateSetuper::AllowedTransitions);
}

}  // namespace Brastel
