// The main-thread task queue.
//
// Posted work runs on the main thread when the engine drains the queue, once
// per frame after the frame updates. Waits measure real time (unaffected by the
// time scale) and never block: the continuation is queued when the time is up.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Clock;

// A piece of queued work: any callable taking nothing (a lambda, a
// std::function). One of up to kInline bytes (a few pointers, a shared
// pointer) is held inside the task, so posting it allocates nothing; a larger
// one takes the heap. Move-only.
class Task {
public:
    static constexpr size_t kInline = 4 * sizeof(void*);

    Task() = default;
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, Task> && std::is_invocable_v<D&>>>
    Task(F&& f) {
        if constexpr (sizeof(D) <= kInline && alignof(D) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<D>) {
            ::new (buf_) D(std::forward<F>(f));
            ops_ = &kInlineOps<D>;
        } else {
            *reinterpret_cast<D**>(buf_) = new D(std::forward<F>(f));
            ops_ = &kHeapOps<D>;
        }
    }
    Task(Task&& o) noexcept { Take(o); }
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Reset();
            Take(o);
        }
        return *this;
    }
    ~Task() { Reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    // Runs the work; an empty task does nothing.
    void operator()() {
        if (ops_) ops_->call(buf_);
    }

private:
    struct Ops {
        void (*call)(void* self);
        void (*move)(void* to, void* from);  // leaves `from` destroyed
        void (*destroy)(void* self);
    };
    template <class D>
    static constexpr Ops kInlineOps{
        [](void* s) { (*static_cast<D*>(s))(); },
        [](void* to, void* from) {
            ::new (to) D(std::move(*static_cast<D*>(from)));
            static_cast<D*>(from)->~D();
        },
        [](void* s) { static_cast<D*>(s)->~D(); }};
    template <class D>
    static constexpr Ops kHeapOps{
        [](void* s) { (**static_cast<D**>(s))(); },
        [](void* to, void* from) { *static_cast<D**>(to) = *static_cast<D**>(from); },
        [](void* s) { delete *static_cast<D**>(s); }};

    void Take(Task& o) {
        ops_ = o.ops_;
        if (ops_) ops_->move(buf_, o.buf_);
        o.ops_ = nullptr;
    }
    void Reset() {
        if (ops_) ops_->destroy(buf_);
        ops_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char buf_[kInline];
    const Ops* ops_ = nullptr;
};

// One engine's queue (Engine::tasks()); waits are measured on that engine's clock.
// Its lists keep their memory between frames.
class TaskQueue {
public:
    explicit TaskQueue(const Clock& clock) : clock_(&clock) {
        for (auto* list : {&queue_, &running_, &due_}) list->reserve(kRoom);
        waiting_.reserve(kRoom);
    }
    void Post(Task fn) { queue_.push_back(std::move(fn)); }
    void Delay(float seconds, Task fn);
    // Runs what was queued before this call and the waits that are due. A
    // failing task is logged and the rest still run.
    void Drain();
    size_t PendingCount() const { return queue_.size() + waiting_.size(); }
    void Clear() {
        queue_.clear();
        waiting_.clear();
    }

private:
    static constexpr size_t kRoom = 16;  // tasks a frame posts, before any list grows
    struct Waiting {
        double due;
        Task fn;
    };
    const Clock* clock_;
    std::vector<Task> queue_;
    std::vector<Waiting> waiting_;
    // What the drain under way runs; empty between drains.
    std::vector<Task> running_;
    std::vector<Task> due_;
    bool draining_ = false;
};

// The queue of the current engine (Engine::Current()).
class Tasks {
public:
    // Runs `fn` at the next drain.
    static void Post(Task fn);
    // Runs `fn` at the first drain at least `seconds` of real time from now.
    // A negative wait never completes.
    static void Delay(float seconds, Task fn);

    // Engine side.
    static void Drain();
    static size_t PendingCount();
    static void Clear();
};

}  // namespace engine
