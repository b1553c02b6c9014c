#include "engine/core/tasks.h"

#include <exception>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {
void Run(Task& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("a queued task failed: ") + e.what());
    }
}
}  // namespace

void TaskQueue::Delay(float seconds, Task fn) {
    if (!(seconds >= 0)) return;  // negative or NaN: never completes
    waiting_.push_back({clock_->realtimeSinceStartup() + seconds, std::move(fn)});
}

void TaskQueue::Drain() {
    // Only what was queued before the drain runs now; work it queues waits
    // for the next frame, so one drain can't spin forever. The lists keep
    // their memory for the next drain; a drain from inside a task (never the
    // engine's own) runs on lists of its own.
    std::vector<Task> nestedNow, nestedDue;
    const bool outer = !draining_;
    std::vector<Task>& now = outer ? running_ : nestedNow;
    std::vector<Task>& due = outer ? due_ : nestedDue;
    struct Done {
        TaskQueue& q;
        bool outer;
        std::vector<Task>& now;
        std::vector<Task>& due;
        ~Done() {
            now.clear();
            due.clear();
            if (outer) q.draining_ = false;
        }
    } done{*this, outer, now, due};
    draining_ = true;
    now.swap(queue_);
    double t = clock_->realtimeSinceStartup();
    for (size_t i = 0; i < waiting_.size();) {
        if (waiting_[i].due <= t + 1e-9) {
            due.push_back(std::move(waiting_[i].fn));
            waiting_.erase(waiting_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    for (auto& fn : now) Run(fn);
    for (auto& fn : due) Run(fn);
}

namespace {
TaskQueue& queue() { return Engine::CurrentFor("Tasks").tasks(); }
}  // namespace

void Tasks::Post(Task fn) { queue().Post(std::move(fn)); }
void Tasks::Delay(float seconds, Task fn) { queue().Delay(seconds, std::move(fn)); }
void Tasks::Drain() { queue().Drain(); }
size_t Tasks::PendingCount() { return queue().PendingCount(); }
void Tasks::Clear() { queue().Clear(); }

}  // namespace engine
