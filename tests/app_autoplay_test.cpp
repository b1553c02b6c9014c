// The built-in player on the game's executable, from a stored level: it wins
// however high the level (the conveyor stops speeding up where levels stop
// being winnable), at other frame times than the default, and a run that
// ends before its levels are played says so in its exit status. On the
// cylinder stack it can lose as well as win.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadAll;

struct AutoplayCase {
    const char* name;
    int level;
    int seed;
    const char* dt;
    long long frames;  // bound of the run
    int status;        // exit status expected
    bool won;          // when status is 0: the one level played was won
    const char* scene = nullptr;  // the built-in conveyor unless set
    friend void PrintTo(const AutoplayCase& c, std::ostream* os) { *os << c.name; }
};

struct Outcome {
    int status = -1;
    std::string dump, log;
};

// One level from a stored record, in a folder of its own.
Outcome Play(const fs::path& dir, const AutoplayCase& c) {
    fs::remove_all(dir);
    fs::create_directories(dir / "prefs");
    std::ofstream(dir / "prefs" / "prefs.json")
        << R"({"saveKey":"{\"ConveyorGame\":)" << (c.scene ? "false" : "true") << R"(,\"Level\":)" << c.level
        << R"(}"})";
    std::string cmd = std::string("'") + CRUSH_EXE + "' --headless --autoplay --levels 1 --frames " +
                      std::to_string(c.frames) + " --dt " + c.dt + " --seed " + std::to_string(c.seed) +
                      " --prefs '" + (dir / "prefs").string() + "' --dump '" + (dir / "dump.json").string() +
                      "'" + (c.scene ? std::string(" --scene '") + CRUSH_SOURCE_DIR + "/" + c.scene + "'" : "") +
                      " > '" + (dir / "log.txt").string() + "' 2>&1";
    Outcome o;
    int raw = std::system(cmd.c_str());
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.dump = ReadAll(dir / "dump.json");
    o.log = ReadAll(dir / "log.txt");
    return o;
}

const std::vector<AutoplayCase>& Cases() {
    static const std::vector<AutoplayCase> cases = {
        {"Level30", 30, 1, "0.0166667", 20000, 0, true},
        {"Level60", 60, 2, "0.0166667", 20000, 0, true},
        {"Level100", 100, 3, "0.0166667", 20000, 0, true},
        // Its patience is twenty game seconds, whatever the frame time.
        {"FirstLevelAtTenMilliseconds", 0, 1, "0.01", 20000, 0, true},
        {"TooFewFramesForTheLevel", 0, 1, "0.0166667", 100, 3, false},
        // On the cylinder stack the red segments cost lives: at a fast level
        // the same player wins with one seed and loses with another.
        {"CylindersWon", 30, 2, "0.0166667", 20000, 0, true, "assets/scenes/cylinders_list.json"},
        {"CylindersLost", 30, 4, "0.0166667", 20000, 0, false, "assets/scenes/cylinders_list.json"},
    };
    return cases;
}

TEST(AppAutoplay, StoredLevelsAreWonWithinABoundAndAShortRunFails) {
    const test_support::TempFolder folder("autoplay");
    const fs::path& root = folder.dir();
    std::vector<std::future<Outcome>> runs;
    for (const AutoplayCase& c : Cases()) runs.push_back(std::async(std::launch::async, Play, root / c.name, c));
    for (size_t i = 0; i < runs.size(); ++i) {
        const AutoplayCase& c = Cases()[i];
        Outcome o = runs[i].get();
        SCOPED_TRACE(c.name);
        ASSERT_EQ(o.status, c.status) << o.log;
        if (c.status == 3) {
            EXPECT_NE(o.log.find("only 0 of 1 levels finished"), std::string::npos) << o.log;
            continue;
        }
        EXPECT_NE(o.dump.find("\"level\": " + std::to_string(c.level)), std::string::npos) << o.dump;
        EXPECT_NE(o.dump.find(c.won ? "\"won\": true" : "\"won\": false"), std::string::npos) << o.dump;
    }
}

}  // namespace
