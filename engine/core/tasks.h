// The main-thread task queue.
//
// Posted work runs on the main thread when the engine drains the queue, once
// per frame after the frame updates. Waits measure real time (unaffected by the
// time scale) and never block: the continuation is queued when the time is up.
#pragma once

#include <functional>
#include <vector>

namespace engine {

class Clock;

// One engine's queue (Engine::tasks()); waits are measured on that engine's clock.
class TaskQueue {
public:
    explicit TaskQueue(const Clock& clock) : clock_(&clock) {}
    void Post(std::function<void()> fn) { queue_.push_back(std::move(fn)); }
    void Delay(float seconds, std::function<void()> fn);
    // Runs what was queued before this call and the waits that are due. A
    // failing task is logged and the rest still run.
    void Drain();
    size_t PendingCount() const { return queue_.size() + waiting_.size(); }
    void Clear() {
        queue_.clear();
        waiting_.clear();
    }

private:
    struct Waiting {
        double due;
        std::function<void()> fn;
    };
    const Clock* clock_;
    std::vector<std::function<void()>> queue_;
    std::vector<Waiting> waiting_;
};

// The queue of the current engine (Engine::Current()).
class Tasks {
public:
    // Runs `fn` at the next drain.
    static void Post(std::function<void()> fn);
    // Runs `fn` at the first drain at least `seconds` of real time from now.
    // A negative wait never completes.
    static void Delay(float seconds, std::function<void()> fn);

    // Engine side.
    static void Drain();
    static size_t PendingCount();
    static void Clear();
};

}  // namespace engine
