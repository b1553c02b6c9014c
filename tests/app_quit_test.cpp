// Closing the game on the finish screen of a won level keeps the win: the
// record is written when the level advances, and again when the window
// closes. The shipped scene on a headless runner, played by the built-in
// player from a stored level.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/autoplayer.h"
#include "app/board_view.h"
#include "app/scene_list.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/host/runner.h"
#include "framework/bootstrap.h"
#include "framework/pooling/pooling_system.h"
#include "framework/registries.h"
#include "framework/ui/ui_manager.h"
#include "support/files.h"
#include "support/shipped_scene.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadAll;


// Plays one level from a save at level 1 and checks the saved level twice, at different moments. A
// per-frame hook copies the prefs file on the first frame that shows the finish state, then asks
// the platform to close. The second look comes after the inner block has destroyed the runner, so
// it sees what is left on disk once shutdown is over.
TEST(AppQuit, ClosingTheWindowOnTheFinishScreenKeepsTheWin) {
    const testing_support::FreshRegistries fresh;
    const test_support::TempFolder folder("quit");
    const fs::path& dir = folder.dir();
    // The save is JSON held as a string inside JSON, so its inner quotes are stored with
    // backslashes; the searches below look for \"Level\":2 with them.
    std::ofstream(dir / "prefs.json") << R"({"saveKey":"{\"ConveyorGame\":true,\"Level\":1}"})";
    {
        engine::RunConfig rc;
        rc.assetRoot = CRUSH_SOURCE_DIR "/assets";
        rc.seed = 1;
        rc.frameTime = 1 / 60.0f;
        // Upper bound on the run: 30000 frames at 1/60 s is 500 seconds of game time.
        rc.frames = 30000;
        engine::Runner runner(rc);
        engine::PlatformConfig pc;
        pc.prefs = dir.string();
        ASSERT_EQ(runner.Start([&] { return engine::CreateHeadlessPlatform(pc); }), 0);
        runner.engine().AddModule(std::make_unique<Autoplayer>(runner.engine()));
        StartGame(runner, ReadSceneList("scenes/list.json"));
        std::string storedAtTheWin;
        bool finished = false;
        runner.afterFrame = [&](long long) {
            // The flag keeps later finish frames from replacing the copy taken before the close
            // request.
            if (finished || board_view::CurrentState() != Brastel::EGamestate::Finish) return false;
            finished = true;
            storedAtTheWin = ReadAll(dir / "prefs.json");
            runner.platform().RequestClose();
            return false;
        };
        EXPECT_EQ(runner.Run(), 0);
        ASSERT_TRUE(finished) << "the level never finished";
        auto* player = board_view::Newest<Brastel::PlayerData>();
        ASSERT_NE(player, nullptr);
        // Reaching the finish state doesn't prove a win; the level going from 1 to 2 does.
        ASSERT_EQ(player->Level, 2) << "the built-in player lost level 2";
        EXPECT_NE(storedAtTheWin.find(R"(\"Level\":2)"), std::string::npos) << storedAtTheWin;
    }
    EXPECT_NE(ReadAll(dir / "prefs.json").find(R"(\"Level\":2)"), std::string::npos) << ReadAll(dir / "prefs.json");
}

}  // namespace
