// The list of running tweens of one engine, advanced by the animation module.
// Game code uses Tweens (tweens.h); this is the engine side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/easing.h"
#include "engine/core/object.h"

namespace engine {

namespace detail {
struct TweenData {
    Ref<Object> target;
    bool hasTarget = false;  // a tween with a target ends when the target is destroyed
    float duration = 0;      // seconds
    double elapsed = 0;  // double: thousands of small frame times add up without drifting
    float delay = 0;
    Ease ease = Ease::OutQuad;
    // Sets the value for the eased progress; `end` asks for the exact end
    // value. A plain function over the fields below rather than a closure, so
    // that starting a tween allocates nothing (the camera shake starts ten a
    // second).
    void (*apply)(TweenData& self, float eased, bool end) = nullptr;
    void* subject = nullptr;   // what apply writes to (a transform, an image)
    float from[4] = {}, to[4] = {};
    std::function<void(float)> value;  // Tweens::Value's own callback
    std::function<void()> onComplete;
    bool finished = false;  // completed or killed
};

// Hands out blocks of one size from a list of returned ones, so that tweens
// started and ended over and over reuse the same memory. The list keeps what
// it is given for the process (as many blocks as tweens ever ran at once).
// Main thread only, like the tweens.
template <class T>
struct RecyclingAllocator {
    using value_type = T;
    RecyclingAllocator() = default;
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n == 1 && free_) {
            Block* b = free_;
            free_ = b->next;
            return reinterpret_cast<T*>(b);
        }
        return static_cast<T*>(::operator new(Size(n)));
    }
    void deallocate(T* p, std::size_t n) {
        if (n != 1) {
            ::operator delete(p);
            return;
        }
        Block* b = reinterpret_cast<Block*>(p);
        b->next = free_;
        free_ = b;
    }
    template <class U>
    bool operator==(const RecyclingAllocator<U>&) const { return true; }

private:
    struct Block {
        Block* next;
    };
    static std::size_t Size(std::size_t n) { return std::max(n * sizeof(T), sizeof(Block)); }
    static_assert(alignof(T) <= alignof(std::max_align_t));
    static inline Block* free_ = nullptr;
};
}  // namespace detail

class TweenRunner {
public:
    std::shared_ptr<detail::TweenData> Add(std::shared_ptr<detail::TweenData> tween);
    // One frame of `deltaTime` seconds. Tweens started during the call (from
    // a completion callback) begin with the next frame.
    void Advance(float deltaTime);
    // Completes (sets the end value, calls back) or just stops one tween.
    static void Finish(detail::TweenData& tween, bool complete);
    int Kill(const Object* target, bool complete);
    size_t ActiveCount() const;
    void Clear() { tweens_.clear(); }

private:
    std::vector<std::shared_ptr<detail::TweenData>> tweens_;
};

}  // namespace engine
