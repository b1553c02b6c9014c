// Sorts the frames of a run of the game into those that build or remove
// scene objects and the quiet rest, with the heap allocations of each kind
// (the steady-play test and the benchmarks count alike).
//
// Building frames: a frame that made or destroyed objects (a plate replaced,
// an item crushed and its effect spawned, an effect ended), the two frames
// after it (the new objects' components start in the next frame, and their
// colliders join the physics world at the next physics step), and a restart:
// the frame that asks for it (the player's record is saved), the load, and
// the frames until the next level runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "framework/bootstrap.h"

namespace testing_support {

// Whether a level is being played (the Game state is current).
inline bool Playing() {
    try {
        return Brastel::Bootstrap::GetCurrentGamestate() == Brastel::EGamestate::Game;
    } catch (const std::exception&) {
        return false;  // no state yet
    }
}

class SteadyFrames {
public:
    explicit SteadyFrames(engine::Engine& e) : e_(e) {}

    // Call right before a frame.
    void Before() {
        made_ = e_.world().objectsMade();
        gone_ = e_.world().objectsDestroyed();
        loads_ = e_.sceneLoads();
    }
    // Call right after it, with its allocations and its number.
    void After(size_t allocations, long long number) {
        Frame f{number, allocations, false};
        if (e_.sceneLoads() != loads_) {
            reloading_ = true;
            held_.building = true;
        }
        if (reloading_ && Playing()) {
            reloading_ = false;
            aftermath_ = kAftermath;
        }
        if (e_.world().objectsMade() != made_ || e_.world().objectsDestroyed() != gone_) aftermath_ = kAftermath;
        f.building = reloading_ || aftermath_ > 0;
        if (aftermath_ > 0) --aftermath_;
        Judge(held_);
        held_ = f;
    }
    // Judges the last frame (held until then in case a load followed it).
    void Finish() {
        Judge(held_);
        held_ = {};
    }

    int quietFrames = 0, buildingFrames = 0;
    size_t quietAllocations = 0, buildingAllocations = 0, quietMost = 0, buildingMost = 0;
    int allocatingQuietFrames = 0;
    std::vector<std::pair<long long, size_t>> firstAllocatingQuiet;  // (frame, allocations), the first ten

private:
    static constexpr int kAftermath = 3;  // the frame itself and the two after
    struct Frame {
        long long number = -1;
        size_t allocations = 0;
        bool building = false;
    };
    void Judge(const Frame& f) {
        if (f.number < 0) return;
        if (f.building) {
            ++buildingFrames;
            buildingAllocations += f.allocations;
            buildingMost = std::max(buildingMost, f.allocations);
            return;
        }
        ++quietFrames;
        quietAllocations += f.allocations;
        quietMost = std::max(quietMost, f.allocations);
        if (f.allocations > 0 && allocatingQuietFrames++ < 10) firstAllocatingQuiet.push_back({f.number, f.allocations});
    }

    engine::Engine& e_;
    int64_t made_ = 0, gone_ = 0, loads_ = 0;
    int aftermath_ = 0;
    bool reloading_ = false;
    Frame held_;
};

}  // namespace testing_support
