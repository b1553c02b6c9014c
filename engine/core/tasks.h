// The main-thread task queue.
//
// Posted work runs on the main thread when the engine drains the queue, once
// per frame after the frame updates. Waits measure real time (unaffected by the
// time scale) and never block: the continuation is queued when the time is up.
#pragma once

#include <functional>

namespace engine {

class Tasks {
public:
    // Runs `fn` at the next drain.
    static void Post(std::function<void()> fn);
    // Runs `fn` at the first drain at least `seconds` of real time from now.
    // A negative wait never completes.
    static void Delay(float seconds, std::function<void()> fn);

    // Engine side: runs what was queued before this call and the waits that
    // are due. A failing task is logged and the rest still run.
    static void Drain();
    static size_t PendingCount();
    static void Clear();
};

}  // namespace engine
