// The tools for bug reports behind the debug keys (Cheats): an overlay of the
// frame's figures, a picture of the screen, and the scene read again from
// its files. None of them changes play: the overlay only reads figures and
// draws over the finished frame.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/engine.h"

namespace engine {
class DrawList;
class RenderDevice;
}  // namespace engine

// One engine's overlay of figures, drawn over everything in the bottom left
// corner while shown. Hidden (the start), it draws nothing and costs nothing:
// it hooks into the frame only while shown.
class DebugOverlay final : public engine::EngineService {
public:
    explicit DebugOverlay(engine::Engine& engine) : engine_(engine) {}

    void Toggle() { SetShown(!shown_); }
    void SetShown(bool shown);
    bool shown() const { return shown_; }

    // Heap allocations the program has made so far, from whoever can count
    // them (the program's entry point replaces the allocation functions);
    // without one the overlay says the figure is not counted.
    void SetAllocationCounter(std::function<size_t()> counter) { countAllocations_ = std::move(counter); }

    // The lines as last drawn, top first.
    static constexpr size_t kLines = 5;
    const std::array<std::string, kLines>& lines() const { return lines_; }

private:
    void Draw(engine::DrawList& list, engine::RenderDevice& device);
    void Measure();

    engine::Engine& engine_;
    std::function<size_t()> countAllocations_;
    bool shown_ = false;
    std::array<std::string, kLines> lines_;
    // The second being counted, and the figures of the last whole one.
    std::chrono::steady_clock::time_point windowStart_;
    int windowFrames_ = 0;
    size_t windowAllocations_ = 0;
    double fps_ = 0;
    double allocationsPerSecond_ = 0;
    bool measured_ = false;  // a whole second has been counted
};

// Asks for a PNG of the next frame drawn, at the first free name
// "crush-N.png" in `folder` (the working folder when empty), and returns its
// path; the render step writes it and logs where it went, or why it could
// not. Empty, with the reason logged, when the run draws no frames.
std::string TakeScreenshot(engine::Engine& engine, const std::string& folder = "");
