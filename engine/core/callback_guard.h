// One place for running a component's callback so that an exception thrown by
// game code costs only that callback: it is logged as an error naming the
// callback, the component's class and its object, and the caller (a frame
// update, a lifecycle step, a contact delivery) goes on with the next one.
//
// A failure that repeats (an Update failing every frame) is logged the first
// time only and counted; the run's end names each repeated one with its count
// (CallbackFailures::ReportRepeats), and a run that had any can say so in its
// exit status.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"

namespace engine {

class Component;

// One engine's callback failures (Engine::Service<CallbackFailures>()).
class CallbackFailures : public EngineService {
public:
    // Counts one failure; true when it is the first of its text (log it).
    bool Count(const std::string& message);
    // Failures counted, repeats included.
    int64_t total() const { return total_; }
    // One error line for each failure that happened more than once, with
    // how often; the counts start again.
    void ReportRepeats();

    // Distinct texts remembered; past this each new text is logged every time.
    static constexpr size_t kMaxDistinct = 256;

private:
    std::vector<std::pair<std::string, int64_t>> seen_;  // in the order they first came
    int64_t total_ = 0;
};

// Logs "<what> of <Class> on '<object>' failed: <message>" (the first time
// that text comes up in the current engine) and counts it there.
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
