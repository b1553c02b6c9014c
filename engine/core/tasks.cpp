#include "engine/core/tasks.h"

#include <exception>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {
struct Waiting {
    double due;
    std::function<void()> fn;
};
std::vector<std::function<void()>>& queue() {
    static std::vector<std::function<void()>> q;
    return q;
}
std::vector<Waiting>& waiting() {
    static std::vector<Waiting> w;
    return w;
}
void Run(std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("a queued task failed: ") + e.what());
    }
}
}  // namespace

void Tasks::Post(std::function<void()> fn) { queue().push_back(std::move(fn)); }

void Tasks::Delay(float seconds, std::function<void()> fn) {
    if (!(seconds >= 0)) return;  // negative or NaN: never completes
    waiting().push_back({Time::realtimeSinceStartup() + seconds, std::move(fn)});
}

void Tasks::Drain() {
    // Only what was queued before the drain runs now; work it queues waits
    // for the next frame, so one drain can't spin forever.
    std::vector<std::function<void()>> now;
    now.swap(queue());
    double t = Time::realtimeSinceStartup();
    auto& w = waiting();
    std::vector<Waiting> due;
    for (size_t i = 0; i < w.size();) {
        if (w[i].due <= t + 1e-9) {
            due.push_back(std::move(w[i]));
            w.erase(w.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    for (auto& fn : now) Run(fn);
    for (auto& d : due) Run(d.fn);
}

size_t Tasks::PendingCount() { return queue().size() + waiting().size(); }

void Tasks::Clear() {
    queue().clear();
    waiting().clear();
}

}  // namespace engine
