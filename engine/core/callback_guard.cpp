/*
 * Turns an exception caught around a component's callback into one log line. The finished text
 * doubles as the key: Count looks it up among those already seen and answers whether to print it,
 * so a failure in every frame prints once.
 */
#include "engine/core/callback_guard.h"

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace engine {

bool CallbackFailures::Count(const std::string& message) {
    ++total_;
    for (auto& [text, count] : seen_)
        if (text == message) {
            ++count;
            return false;
        }
    // Once the list is full a new text is not stored, so it counts as new each time and
    // ReportRepeats cannot name it.
    if (seen_.size() < kMaxDistinct) seen_.emplace_back(message, 1);
    return true;
}

void CallbackFailures::ReportRepeats() {
    for (auto& [message, count] : seen_)
        if (count > 1) Log::Error(message + " (" + std::to_string(count) + " times in all)");
    seen_.clear();
}

void ReportCallbackFailure(const Component& c, const char* what, const std::exception& e) {
    std::string message = std::string(what) + " of " + c.ClassInfo().name + " on '" +
                          (c.gameObject() ? c.gameObject()->name() : std::string("?")) + "' failed: " + e.what();
    // The engine of the component's own scene counts it, whichever is current.
    const World* world = c.gameObject() ? c.gameObject()->world() : nullptr;
    // A component without a world, such as one on a template, is counted by the current engine.
    Engine* engine = world ? &world->engine() : Engine::Current();
    if (!engine || engine->Service<CallbackFailures>().Count(message)) Log::Error(message);
}

}  // namespace engine
