/*
 * Builds the log line for an exception GuardCallback has caught, out of line so that the
 * template's header can leave Component merely declared.
 */
#include "engine/core/callback_guard.h"

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace engine {

void ReportCallbackFailure(const Component& c, const char* what, const std::exception& e) {
    Log::Error(std::string(what) + " of " + c.ClassInfo().name + " on '" +
               (c.gameObject() ? c.gameObject()->name() : std::string("?")) + "' failed: " + e.what());
}

}  // namespace engine
