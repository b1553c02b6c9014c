// One place for running a component's callback so that an exception thrown by
// game code costs only that callback: it is logged as an error naming the
// callback, the component's class and its object, and the caller (a frame
// update, a lifecycle step, a contact delivery) goes on with the next one.
#pragma once

#include <exception>

namespace engine {

class Component;

// Logs "<what> of <Class> on '<object>' failed: <message>".
void ReportCallbackFailure(const Component& c, const char* what, const std::exception& e);

// Calls f(); `what` names the callback for the log ("Update", "OnTriggerEnter").
template <class F>
void GuardCallback(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportCallbackFailure(*c, what, e);
    }
}

}  // namespace engine
