// A headless run in which game code threw is a failed run (exit 1), however
// quietly it went on; each distinct failure is said once, with how often it
// came. An error the rules only log (a refused transition) is not a failure.
// The shipped scene with one extra object, run as from the command line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/command_line_run.h"
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "support/files.h"
#include "support/shipped_scene.h"
#include "engine/core/reflection.h"
#include "framework/registries.h"

namespace {

namespace fs = std::filesystem;

class ThrowsEveryFrame : public engine::Component {
    ENGINE_OBJECT(ThrowsEveryFrame, engine::Component)
public:
    void Update() override { throw std::runtime_error("boom"); }
};
ENGINE_REGISTER(ThrowsEveryFrame) {}

class LogsAnErrorEveryFrame : public engine::Component {
    ENGINE_OBJECT(LogsAnErrorEveryFrame, engine::Component)
public:
    void Update() override { engine::Log::Error("Not allowed transition from Game to Game!"); }
};
ENGINE_REGISTER(LogsAnErrorEveryFrame) {}

struct FailureCase {
    const char* component;
    int status;
    int failureLines;  // "Update of ... failed" lines
    const char* summary;  // the count line, "" for none
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.component; }

class AppCallbackFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AppCallbackFailure, ExitStatusAndOneLinePerDistinctFailure) {
    const FailureCase& c = GetParam();
    const testing_support::FreshRegistries fresh;
    const test_support::TempFolder folder("failure");
    const fs::path& dir = folder.dir();
    nlohmann::json scene = nlohmann::json::parse(test_support::ReadAll(CRUSH_SOURCE_DIR "/assets/scenes/game.json"));
    scene["objects"].push_back({{"name", "Faulty"}, {"components", {{{"class", c.component}}}}});
    std::ofstream(dir / "scene.json") << scene.dump();

    Options o;
    o.headless = true;
    o.frames = 30;
    o.scene = (dir / "scene.json").string();
    o.prefs = (dir / "prefs").string();
    CommandLineRun run(o);
    ASSERT_EQ(run.Build(CRUSH_SOURCE_DIR "/assets"), 0);
    engine::LogCapture log;
    EXPECT_EQ(run.Run(), c.status);
    int failures = 0;
    for (const auto& line : log.lines()) failures += line.text.find("Update of ") == 0;
    EXPECT_EQ(failures, c.failureLines);
    if (*c.summary) {
        EXPECT_TRUE(log.Contains(c.summary, engine::LogLevel::Error));
    }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, AppCallbackFailure,
    ::testing::Values(
        FailureCase{"ThrowsEveryFrame", 1, 2, "Update of ThrowsEveryFrame on 'Faulty' failed: boom (30 times in all)"},
        FailureCase{"LogsAnErrorEveryFrame", 0, 0, ""}),
    [](const auto& p) { return std::string(p.param.component); });

}  // namespace
