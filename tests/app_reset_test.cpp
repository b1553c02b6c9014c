// The debug reset wipes the stored progress for good: the quit that follows
// it saves nothing back, so the next launch starts at level 0. The shipped
// scene, copied with its sound button wired to the reset, run by the game's
// executable.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadAll;

int CrushIn(const fs::path& dir, const std::string& args) {
    std::string cmd = "cd '" + dir.string() + "' && '" + CRUSH_EXE + "' --headless --prefs prefs " + args +
                      " >> out.txt 2>&1";
    int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(AppReset, ATappedResetSticksAcrossTheNextLaunch) {
    const test_support::TempFolder folder("reset");
    const fs::path& dir = folder.dir();
    fs::create_directories(dir / "prefs");
    std::ofstream(dir / "prefs" / "prefs.json") << R"({"saveKey":"{\"ConveyorGame\":true,\"Level\":4}"})";

    nlohmann::json scene = nlohmann::json::parse(ReadAll(CRUSH_SOURCE_DIR "/assets/scenes/game.json"));
    bool wired = false;
    for (auto& object : scene["objects"])
        if (object.value("template", "") == "templates/hud.json") {
            object["overrides"].push_back({{"child", "GameUI/GameScreen/TopBar/SoundButton"},
                                           {"class", "Button"},
                                           {"onClick", {{{"target", {{"object", "Hub"}}},
                                                         {"component", "Cheats"},
                                                         {"method", "ResetGame"}}}}});
            wired = true;
        }
    ASSERT_TRUE(wired) << "the scene no longer places the HUD template";
    std::ofstream(dir / "reset.json") << scene.dump();
    // The sound button's middle (top right of a 1080x1920 screen); origin bottom left.
    std::ofstream(dir / "tap.txt") << "30 press 700 1830\n32 release\n";

    ASSERT_EQ(CrushIn(dir, "--frames 600 --scene reset.json --input tap.txt --dump reset_run.json"), 0)
        << ReadAll(dir / "out.txt");
    const auto reset = nlohmann::json::parse(ReadAll(dir / "reset_run.json"));
    EXPECT_LT(reset["frames"].get<int>(), 600) << "the tap did not reach the reset";
    EXPECT_EQ(reset["player"]["Level"], 4);  // the scene it left still had it
    EXPECT_EQ(ReadAll(dir / "prefs" / "prefs.json").find("saveKey"), std::string::npos)
        << ReadAll(dir / "prefs" / "prefs.json");

    ASSERT_EQ(CrushIn(dir, "--frames 5 --dump next_run.json"), 0) << ReadAll(dir / "out.txt");
    const auto next = nlohmann::json::parse(ReadAll(dir / "next_run.json"));
    EXPECT_EQ(next["player"]["Level"], 0) << next.dump();
}

}  // namespace
