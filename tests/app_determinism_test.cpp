// The game's executable end to end: headless autoplay runs of three levels
// repeat byte for byte with the same seed and frame time, another seed plays
// a different game, and a fixed run still ends on the state it was pinned to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/crush_run.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadAll;

struct SeedOutcome {
    int status = -1;
    std::string dump, analytics;
};

// One run in a folder of its own (its own preference store: every run starts
// at the first level).
SeedOutcome PlaySeed(const fs::path& dir, int seed) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string cmd = std::string("'") + CRUSH_EXE + "' --headless --autoplay --levels 3 --dt 0.0166667 --seed " +
                      std::to_string(seed) + " --prefs '" + (dir / "prefs").string() + "' --dump '" +
                      (dir / "dump.json").string() + "' --analytics '" + (dir / "analytics.jsonl").string() +
                      "' > '" + (dir / "log.txt").string() + "' 2>&1";
    SeedOutcome o;
    o.status = std::system(cmd.c_str());
    o.dump = ReadAll(dir / "dump.json");
    o.analytics = ReadAll(dir / "analytics.jsonl");
    return o;
}

TEST(AppDeterminism, SameSeedRepeatsByteForByteAndAnotherSeedDiffers) {
    const test_support::TempFolder folder("determinism");
    const fs::path& root = folder.dir();
    // Three processes at once: the runs share nothing but the executable.
    auto a = std::async(std::launch::async, PlaySeed, root / "a", 7);
    auto b = std::async(std::launch::async, PlaySeed, root / "b", 7);
    auto c = std::async(std::launch::async, PlaySeed, root / "c", 8);
    SeedOutcome first = a.get(), again = b.get(), other = c.get();
    for (const SeedOutcome* o : {&first, &again, &other}) {
        ASSERT_EQ(o->status, 0) << "see " << root;
        ASSERT_NE(o->dump.find("\"levels\""), std::string::npos) << o->dump;
    }
    // Three levels played, each to its end.
    EXPECT_NE(first.dump.find("\"level\": 2"), std::string::npos) << first.dump;
    EXPECT_NE(first.analytics.find("\"progression\":\"2\""), std::string::npos) << first.analytics;

    EXPECT_EQ(first.dump, again.dump);
    EXPECT_EQ(first.analytics, again.analytics);
    EXPECT_NE(first.dump, other.dump);
    EXPECT_NE(first.analytics, other.analytics);
}

// The checkpoints of one fixed run of the shipped game, taken as a replay
// recording takes them: a run compared only with itself misses a drift that
// moves every run alike (a compiler, a flag, the physics library), which
// still breaks every replay recorded before it.
//
// The run: the built-in scene list (the conveyor level from a fresh store),
// headless at the default 1080x1920, the built-in player, seed 7, a fixed
// frame time, 1800 frames. Pinned on the test build (-O1); the release
// build (-O3) and the sanitizer build end on the same hashes.
//
// When a change moves them on purpose (gameplay, physics, the shipped
// scene, the random draws, what a checkpoint hashes), put the new hashes
// here, from
//   crush --headless --autoplay --seed 7 --dt 0.0166667 --frames 1800 --prefs DIR --record run.replay
// (its {"check": N, "hash": ...} lines; the one-chain hashes from the
// failing replay of this test, or a build that records version 1), and say
// so in the commit message:
// replays recorded by earlier builds then diverge at their first checkpoint
// after the change and are played back with the build their header names.
// When nothing was meant to change the simulation, a new hash is a
// determinism fault to find, not a figure to update.
TEST(AppDeterminism, AFixedRunEndsOnItsPinnedCheckpoints) {
    // Each checkpoint's hash as a recording writes it (file version 2, the
    // fields joined in lanes) and as version 1 joined the same fields in
    // one chain, which a file of that version is still compared with.
    struct Pinned {
        long long frames;
        std::string hash, oneChain;
    };
    const std::vector<Pinned> pinned = {{600, "acb7b90309ab3fa2", "bc298d8a5726ce11"},
                                        {1200, "6846a3dfd2ae4282", "e194f9a208b8ce3e"},
                                        {1800, "816d1a32ef4507fa", "a9a8bc50b8ac7bfa"}};
    const test_support::ScratchFolder folder("golden");
    const test_support::CrushResult run =
        folder.Run("--headless --autoplay --seed 7 --dt 0.0166667 --frames 1800 --prefs prefs --record run.replay");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::pair<long long, std::string>> checkpoints, want;
    std::string asVersionOne;
    std::istringstream lines(ReadAll(folder.dir() / "run.replay"));
    for (std::string line; std::getline(lines, line);) {
        if (asVersionOne.empty()) {
            const size_t version = line.find("\"replay\":2");
            ASSERT_NE(version, std::string::npos) << line;
            line.replace(version, 10, "\"replay\":1");
        } else if (line.rfind("{\"check\":", 0) == 0) {
            const nlohmann::json check = nlohmann::json::parse(line);
            checkpoints.emplace_back(check.at("check").get<long long>(), check.at("hash").get<std::string>());
            for (const Pinned& p : pinned)
                if (p.frames == checkpoints.back().first) line.replace(line.find(p.hash), 16, p.oneChain);
        }
        asVersionOne += line + "\n";
    }
    for (const Pinned& p : pinned) want.emplace_back(p.frames, p.hash);
    ASSERT_EQ(checkpoints, want);
    // The same recording as version 1 wrote it replays equal.
    std::ofstream(folder.dir() / "one-chain.replay", std::ios::binary) << asVersionOne;
    const test_support::CrushResult again = folder.Run("--replay one-chain.replay --prefs prefs2");
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("3 checkpoints equal"), std::string::npos) << again.output;
}

}  // namespace
