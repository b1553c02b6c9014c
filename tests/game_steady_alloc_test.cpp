// Steady play on the heap: the shipped headless run (the command line's own
// runner, every module, the built-in player at the controls), with the
// renderer's CPU side drawing as on a screen but without a GPU, and the
// command line's watch over the levels, over 10,000 frames from the first
// frame of the first level on. Every frame of play must
// allocate nothing (operator new and the C allocation functions alike, the
// physics library's memory included): plates replaced, items crushed and
// broken, effects spawned and ended, pieces cleared from the floor, a
// level's end (the analytics report, the player record's save to its file,
// the result screen's opening and its new text), a glyph's first baking into
// the text atlas. Only a restart's frames are counted rather than checked
// (the scene is parsed and built anew; support/steady_frames.h says which
// frames, bench/README.md has the figures). A texture's first drawing costs
// nothing: textures reach the device while the scene loads.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/command_line_run.h"
#include "engine/render/render_module.h"
#include "support/alloc_counter.h"
#include "support/crush_run.h"
#include "support/shipped_scene.h"
#include "support/steady_frames.h"
#include "framework/registries.h"

namespace {

TEST(SteadyPlay, EveryFrameOfPlayAllocatesNothing) {
    Brastel::ResetRegistries();
    const test_support::ScratchFolder dir("steady");
    Options opt = testing_support::HeadlessAutoplay((dir.dir() / "prefs").string());
    {
        CommandLineRun run(opt);
        ASSERT_EQ(run.Build(CRUSH_SOURCE_DIR "/assets"), 0);
        engine::Runner& r = run.runner();
        auto* render = r.engine().GetModule<engine::RenderModule>();
        ASSERT_NE(render, nullptr);
        render->SetDrawing(true);

        // Counted from the first frame: the scene's load and its first
        // frames are a restart's (support/steady_frames.h), and from the
        // first frame of play on nothing may allocate, the first of
        // everything included (the first tween, contact, touch, layout).
        const int64_t loadsBefore = r.engine().sceneLoads();
        testing_support::SteadyFrames sorted(r.engine(), true);
        for (int i = 0; i < 10000; ++i) {
            sorted.Before();
            size_t n = 0;
            std::string where;
            {
                testing_support::AllocationProbe probe(true);
                ASSERT_TRUE(r.Step());
                n = probe.count();
                where = probe.firstStack();
            }
            sorted.After(n, r.framesRun(), std::move(where));
        }
        sorted.Finish();

        std::ostringstream first;
        for (const auto& f : sorted.firstAllocatingPlay)
            first << "\n  frame " << f.frame << ": " << f.allocations << " allocations, the first from" << f.where;
        EXPECT_EQ(sorted.allocatingPlayFrames, 0)
            << sorted.allocatingPlayFrames << " of " << sorted.playFrames
            << " frames of play allocated; the first (addr2line -f -C -i -e MODULE OFFSET...):" << first.str();
        // The run really played: plates went by, levels ended and began again.
        EXPECT_GT(sorted.playFrames, 9000);
        EXPECT_GT(sorted.buildingFrames, 100);
        EXPECT_GT(sorted.levelEndFrames, 0);
        EXPECT_GT(r.engine().sceneLoads(), loadsBefore);
        RecordProperty("restart_frames", sorted.restartFrames);
        RecordProperty("level_end_frames", sorted.levelEndFrames);
        RecordProperty("first_glyph_frames", sorted.glyphFrames);
        RecordProperty("restart_allocations", static_cast<int>(sorted.restartAllocations));
    }
}

}  // namespace
