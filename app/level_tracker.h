// Watches the run from outside the game: each finished level (its number,
// won or lost, frames played), and when the run should end for --levels.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/reflection.h"

class LevelTracker {
public:
    explicit LevelTracker(std::optional<int> stopAfterLevels) : stopAfter_(stopAfterLevels) {}

    // After every frame. `sceneLoads` counts the scene loads so far.
    void AfterFrame(long long frame, long long sceneLoads);
    // The run has played its levels and restarted after the last one.
    bool Done() const { return done_; }
    engine::Json Report() const;
    int finished() const { return static_cast<int>(levels_.size()); }

private:
    struct Level {
        int number;
        bool won;
        long long frames;
    };
    std::optional<int> stopAfter_;
    std::vector<Level> levels_;
    long long levelStartFrame_ = 0;
    long long loadsSeen_ = -1;
    bool finishedThisScene_ = false;
    bool done_ = false;
};
