// Sorts the frames of a run of the game into a restart's and the rest
// (play), with the heap allocations of each (the steady-play test and the
// benchmarks count alike).
//
// Only a restart's frames are exempt: the scene is parsed and built anew.
// They are the frame that asks for it (the player's record is saved; the
// load follows at its end, so it is the frame before the one in which the
// load is seen), the load, the new scene's first frame (its components
// start), the frame of its first physics step (the engine keeps the storage
// the scene took once more in reserve; with a frame shorter than the step,
// not always the first frame) and any more until the next level runs.
// Every other frame is play, which must allocate nothing. Among them,
// counted apart to show they were there: a level's end (the frame in which
// the finish state is entered, with the analytics report, the player
// record's save and the result screen's opening, and the next, its screen
// first drawn; `levelEndFrames`) and a frame in which the renderer first
// bakes a letter into the text atlas (`glyphFrames`). Textures are not among
// them: the renderer sends every loaded one to the device while the scene
// loads. Of the frames of play, building frames made or destroyed objects
// (a plate replaced, an item crushed and its effect spawned, an effect
// ended) or are one of the two after such a frame (the new components
// start, the new colliders join the physics world).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render_device.h"
#include "engine/render/render_service.h"
#include "framework/bootstrap.h"

namespace testing_support {

// Whether the state current is `s`.
inline bool InState(Brastel::EGamestate s) {
    try {
        return Brastel::Bootstrap::GetCurrentGamestate() == s;
    } catch (const std::exception&) {
        return false;  // no state yet
    }
}
// Whether a level is being played (the Game state is current).
inline bool Playing() { return InState(Brastel::EGamestate::Game); }

class SteadyFrames {
public:
    // `afterLoad`: the scene was just loaded and has not run a frame yet;
    // its frames up to the first of play are a restart's.
    explicit SteadyFrames(engine::Engine& e, bool afterLoad = false) : e_(e) {
        reloading_ = afterLoad;
        startsLeft_ = afterLoad ? 1 : 0;
    }

    // Call right before a frame.
    void Before() {
        made_ = e_.world().objectsMade();
        gone_ = e_.world().objectsDestroyed();
        loads_ = e_.sceneLoads();
        reserveDue_ = e_.storageReserveDue();
        glyphs_ = engine::RenderService::Device(e_).GlyphCount();
        finishing_ = InState(Brastel::EGamestate::Finish);
    }
    // Call right after it, with its allocations, its number and where its
    // first allocation was made (empty when unknown).
    void After(size_t allocations, long long number, std::string where = {}) {
        Frame f{number, allocations, false, false, false, false, std::move(where)};
        if (!finishing_ && InState(Brastel::EGamestate::Finish)) endLeft_ = 2;
        f.levelEnd = endLeft_ > 0;
        if (endLeft_ > 0) --endLeft_;
        f.firstGlyph = engine::RenderService::Device(e_).GlyphCount() != glyphs_;
        if (e_.sceneLoads() != loads_) {
            reloading_ = true;
            startsLeft_ = 1;
            held_.restart = true;
        } else if (reloading_ && startsLeft_ > 0) {
            --startsLeft_;  // the new scene's first frame: its components start
        } else if (reloading_ && reserveDue_) {
            // its storage was put in reserve in this frame, or still is to be
        } else if (reloading_ && Playing()) {
            reloading_ = false;
            aftermath_ = kAftermath;
        }
        if (e_.world().objectsMade() != made_ || e_.world().objectsDestroyed() != gone_) aftermath_ = kAftermath;
        f.restart = reloading_;
        f.building = aftermath_ > 0;
        if (aftermath_ > 0) --aftermath_;
        Judge(held_);
        held_ = std::move(f);
    }
    // Judges the last frame (held until then in case a load followed it).
    void Finish() {
        Judge(held_);
        held_ = {};
    }

    int playFrames = 0, restartFrames = 0, buildingFrames = 0;
    // Frames of play at a level's end, and their allocations.
    int levelEndFrames = 0;
    size_t levelEndAllocations = 0;
    // Frames of play in which a glyph was first baked.
    int glyphFrames = 0;
    size_t playAllocations = 0, restartAllocations = 0, buildingAllocations = 0;
    size_t playMost = 0, restartMost = 0;
    int allocatingPlayFrames = 0;
    struct Allocating {
        long long frame;
        size_t allocations;
        std::string where;
    };
    std::vector<Allocating> firstAllocatingPlay;  // the first ten

private:
    static constexpr int kAftermath = 3;  // the frame itself and the two after
    struct Frame {
        long long number = -1;
        size_t allocations = 0;
        bool restart = false, building = false, levelEnd = false, firstGlyph = false;
        std::string where;
    };
    void Judge(const Frame& f) {
        if (f.number < 0) return;
        if (f.restart) {
            ++restartFrames;
            restartAllocations += f.allocations;
            restartMost = std::max(restartMost, f.allocations);
            return;
        }
        ++playFrames;
        if (f.levelEnd) {
            ++levelEndFrames;
            levelEndAllocations += f.allocations;
        }
        if (f.firstGlyph) ++glyphFrames;
        playAllocations += f.allocations;
        playMost = std::max(playMost, f.allocations);
        if (f.building) {
            ++buildingFrames;
            buildingAllocations += f.allocations;
        }
        if (f.allocations > 0 && allocatingPlayFrames++ < 10)
            firstAllocatingPlay.push_back({f.number, f.allocations, f.where});
    }

    engine::Engine& e_;
    int64_t made_ = 0, gone_ = 0, loads_ = 0;
    size_t glyphs_ = 0;
    bool finishing_ = false;
    int endLeft_ = 0;
    int aftermath_ = 0;
    bool reloading_ = false, reserveDue_ = false;
    int startsLeft_ = 0;
    Frame held_;
};

}  // namespace testing_support
