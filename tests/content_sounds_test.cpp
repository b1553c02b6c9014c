// The committed sounds are what scripts/make_sounds.py makes, byte for byte,
// and stay small enough for a phone's download.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadAll;

// Builds the sounds afresh in a temporary folder and compares that folder with the committed one,
// first by file names and then by content. The tools are looked up through the shell, so a machine
// lacking one skips this comparison, while the separate size test needs no tool and still runs.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0; }

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

TEST(ContentSounds, CommittedFilesComeOutOfTheirScript) {
    for (const char* tool : {"python3", "sox", "oggenc"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is missing (scripts/deps.sh installs it)";
    const fs::path committed = fs::path(CRUSH_SOURCE_DIR) / "assets/sounds";
    const test_support::TempFolder folder("sounds");
    const fs::path fresh = folder.dir() / "sounds";
    std::string cmd = "python3 '" CRUSH_SOURCE_DIR "/scripts/make_sounds.py' '" + fresh.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // A missing or extra file stops the test here, so the loop below reads only names found in
    // both folders.
    ASSERT_EQ(Names(fresh), Names(committed));
    for (const std::string& name : Names(committed))
        EXPECT_TRUE(ReadAll(fresh / name) == ReadAll(committed / name))
            << name << " differs from what scripts/make_sounds.py makes now; run it and commit the result";
}

TEST(ContentSounds, AllSoundsTogetherStayUnder300KB) {
    uintmax_t total = 0;
    for (const auto& e : fs::directory_iterator(fs::path(CRUSH_SOURCE_DIR) / "assets/sounds")) total += e.file_size();
    EXPECT_GT(total, 0u);
    // The limit is inclusive, 300 * 1024 = 307200 bytes; the check above keeps an empty folder
    // from passing.
    EXPECT_LE(total, 300u * 1024);
}

}  // namespace
