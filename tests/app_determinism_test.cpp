// The game's executable end to end: headless autoplay runs of three levels
// repeat byte for byte with the same seed and frame time, and another seed
// plays a different game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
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

}  // namespace
