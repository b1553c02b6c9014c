// Steady play on the heap: the shipped headless run (the command line's own
// runner, every module, the built-in player at the controls), with the
// renderer's CPU side drawing as on a screen but without a GPU, over 10,000
// frames from the first level on. A frame that builds or removes no object
// (no plate replaced, nothing crushed, no effect spawned or ended), and is
// not one of the two after such a frame nor between a scene load and the
// next level's start, must not allocate at all. Spawning itself still
// copies templates (counted, not checked: see bench/README.md).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/command_line_run.h"
#include "engine/core/log.h"
#include "engine/render/render_module.h"
#include "framework/bootstrap.h"
#include "support/alloc_counter.h"
#include "support/shipped_scene.h"

namespace {

namespace fs = std::filesystem;

TEST(SteadyPlay, FramesThatBuildAndRemoveNothingAllocateNothing) {
    testing_support::ResetFrameworkRegistries();
    const fs::path dir = fs::temp_directory_path() / ("crush-steady-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Options opt;
    opt.headless = true;
    opt.autoplay = true;
    opt.seed = 7;
    opt.seedGiven = true;
    opt.frames = 1LL << 40;
    opt.prefs = (dir / "prefs").string();
    {
        CommandLineRun run(opt);
        ASSERT_EQ(run.Build(CRUSH_SOURCE_DIR "/assets"), 0);
        engine::Runner& r = run.runner();
        auto* render = r.engine().GetModule<engine::RenderModule>();
        ASSERT_NE(render, nullptr);
        render->SetDrawing(true);

        // Into the first level: its state entered, then two seconds of its
        // play (as the benchmarks start), where the first of everything is
        // made: the first text layouts, the sound record's texts.
        auto playing = [] {
            try {
                return Brastel::Bootstrap::GetCurrentGamestate() == Brastel::EGamestate::Game;
            } catch (const std::exception&) {
                return false;  // no state yet
            }
        };
        int frames = 0;
        while (!playing() && frames < 600) {
            ASSERT_TRUE(r.Step());
            ++frames;
        }
        ASSERT_TRUE(playing()) << "no level began in " << frames << " frames";
        for (int i = 0; i < 120; ++i) ASSERT_TRUE(r.Step());

        engine::World& world = r.engine().world();  // the same world across scene loads
        const int64_t loadsBefore = r.engine().sceneLoads();
        int quiet = 0, building = 0;
        size_t buildingAllocations = 0;
        std::ostringstream allocating;
        int allocatingQuiet = 0;
        // Frames left that still belong to what was built or removed: a new
        // object's components start in the frame after it was made, and its
        // colliders join the physics world at the next physics step, up to
        // two frames later. A restart takes the frame that asks for it (the
        // player's record is saved), the load at its end, and the frames
        // until the next level runs.
        int aftermath = 0;
        bool reloading = false;
        struct Frame {
            long long number = -1;
            size_t allocations = 0;
            bool building = false;
        } held;  // judged once the next frame shows whether a load followed
        auto judge = [&](const Frame& f) {
            if (f.number < 0) return;
            if (f.building) {
                ++building;
                buildingAllocations += f.allocations;
                return;
            }
            ++quiet;
            if (f.allocations > 0 && allocatingQuiet++ < 10)
                allocating << "\n  frame " << f.number << ": " << f.allocations << " allocations";
        };
        for (int i = 0; i < 10000; ++i) {
            const int64_t made = world.objectsMade(), gone = world.objectsDestroyed();
            const int64_t loads = r.engine().sceneLoads();
            Frame f;
            {
                testing_support::AllocationProbe probe;
                ASSERT_TRUE(r.Step());
                f.allocations = probe.count();
            }
            f.number = r.framesRun();
            if (r.engine().sceneLoads() != loads) {
                reloading = true;
                held.building = true;
            }
            if (reloading && playing()) {
                reloading = false;
                aftermath = 3;
            }
            if (world.objectsMade() != made || world.objectsDestroyed() != gone) aftermath = 3;
            f.building = reloading || aftermath > 0;
            if (aftermath > 0) --aftermath;
            judge(held);
            held = f;
        }
        judge(held);
        EXPECT_EQ(allocatingQuiet, 0) << allocatingQuiet << " of " << quiet
                                      << " frames that built and removed nothing allocated; the first:"
                                      << allocating.str();
        // The run really played: plates went by, levels ended and began again.
        EXPECT_GT(quiet, 5000);
        EXPECT_GT(building, 100);
        EXPECT_GT(r.engine().sceneLoads(), loadsBefore);
        RecordProperty("building_frames", building);
        RecordProperty("building_allocations", static_cast<int>(buildingAllocations));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
