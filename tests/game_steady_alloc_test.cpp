// Steady play on the heap: the shipped headless run (the command line's own
// runner, every module, the built-in player at the controls), with the
// renderer's CPU side drawing as on a screen but without a GPU, over 10,000
// frames from two seconds into the first level on. A frame that builds or
// removes no object (support/steady_frames.h says which do) must not
// allocate at all. Spawning itself still copies templates: those frames are
// counted, not checked (bench/README.md has the figures).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/command_line_run.h"
#include "engine/render/render_module.h"
#include "support/alloc_counter.h"
#include "support/shipped_scene.h"
#include "support/steady_frames.h"

namespace {

namespace fs = std::filesystem;

TEST(SteadyPlay, FramesThatBuildAndRemoveNothingAllocateNothing) {
    testing_support::ResetFrameworkRegistries();
    const fs::path dir = fs::temp_directory_path() / ("crush-steady-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Options opt = testing_support::HeadlessAutoplay((dir / "prefs").string());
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
        int frames = 0;
        while (!testing_support::Playing() && frames < 600) {
            ASSERT_TRUE(r.Step());
            ++frames;
        }
        ASSERT_TRUE(testing_support::Playing()) << "no level began in " << frames << " frames";
        for (int i = 0; i < 120; ++i) ASSERT_TRUE(r.Step());

        const int64_t loadsBefore = r.engine().sceneLoads();
        testing_support::SteadyFrames sorted(r.engine());
        for (int i = 0; i < 10000; ++i) {
            sorted.Before();
            size_t n = 0;
            {
                testing_support::AllocationProbe probe;
                ASSERT_TRUE(r.Step());
                n = probe.count();
            }
            sorted.After(n, r.framesRun());
        }
        sorted.Finish();

        std::ostringstream first;
        for (auto [frame, n] : sorted.firstAllocatingQuiet) first << "\n  frame " << frame << ": " << n << " allocations";
        EXPECT_EQ(sorted.allocatingQuietFrames, 0)
            << sorted.allocatingQuietFrames << " of " << sorted.quietFrames
            << " frames that built and removed nothing allocated; the first:" << first.str();
        // The run really played: plates went by, levels ended and began again.
        EXPECT_GT(sorted.quietFrames, 5000);
        EXPECT_GT(sorted.buildingFrames, 100);
        EXPECT_GT(r.engine().sceneLoads(), loadsBefore);
        RecordProperty("building_frames", sorted.buildingFrames);
        RecordProperty("building_allocations", static_cast<int>(sorted.buildingAllocations));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
