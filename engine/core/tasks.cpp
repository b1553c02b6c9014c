#include "engine/core/tasks.h"

#include <exception>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {
void Run(std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("a queued task failed: ") + e.what());
    }
}
}  // namespace

void TaskQueue::Delay(float seconds, std::function<void()> fn) {
    if (!(seconds >= 0)) return;  // negative or NaN: never completes
    waiting_.push_back({clock_->realtimeSinceStartup() + seconds, std::move(fn)});
}

void TaskQueue::Drain() {
    // Only what was queued before the drain runs now; work it queues waits
    // for the next frame, so one drain can't spin forever.
    std::vector<std::function<void()>> now;
    now.swap(queue_);
    double t = clock_->realtimeSinceStartup();
    std::vector<Waiting> due;
    for (size_t i = 0; i < waiting_.size();) {
        if (waiting_[i].due <= t + 1e-9) {
            due.push_back(std::move(waiting_[i]));
            waiting_.erase(waiting_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    for (auto& fn : now) Run(fn);
    for (auto& d : due) Run(d.fn);
}

namespace {
TaskQueue& queue() { return Engine::CurrentFor("Tasks").tasks(); }
}  // namespace

void Tasks::Post(std::function<void()> fn) { queue().Post(std::move(fn)); }
void Tasks::Delay(float seconds, std::function<void()> fn) { queue().Delay(seconds, std::move(fn)); }
void Tasks::Drain() { queue().Drain(); }
size_t Tasks::PendingCount() { return queue().PendingCount(); }
void Tasks::Clear() { queue().Clear(); }

}  // namespace engine
