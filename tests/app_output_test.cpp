// What the game's executable says and returns when its outputs and inputs
// can't be used: every output to a full device, to a missing folder or onto a
// folder; values that can't be meant; data files that are bad in some place.
// Each case wants its exit status and one error line that names the file as
// the user gave it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_line_run.h"
#include "engine/core/input_script.h"
#include "engine/core/log.h"
#include "engine/host/replay.h"
#include "support/crush_run.h"
#include "support/files.h"
#include "support/case_names.h"

namespace {

namespace fs = std::filesystem;

using Result = test_support::CrushResult;

// A scratch folder the game runs in (its working folder), with a folder
// "sub" and the files a case writes.
class Crush : public test_support::ScratchFolder {
public:
    Crush() : ScratchFolder("out") { fs::create_directories(dir() / "sub"); }

    // Runs `crush --headless --frames 3 ARGS` in the scratch folder.
    Result Run(const std::string& args) const { return ScratchFolder::Run("--headless --frames 3 --prefs prefs " + args); }
};

struct OutputCase {
    std::string args;
    int status;
    std::string line;  // the error line starts with this
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.args; }

class AppOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(AppOutput, OneLineNamingTheFile) {
    const OutputCase& c = GetParam();
    Crush crush;
    crush.Write("sub/list.json", R"({"scenes": ["scenes/game.json", "scenes/gone.json"]})");
    crush.Write("sub/entry.json", R"({"scenes": ["scenes/game.json", 7]})");
    crush.Write("sub/huge.json", "{\"objects\": [\n  {\"name\": \"A\", \"position\": [1e400, 0, 0]}]}");
    crush.Write("input.txt", std::string("0 press 10 20\n\x01\xff release\n"));
    // Files that are no files, and files past their reader's limit (sparse:
    // they take no room).
    ASSERT_EQ(::mkfifo((crush.dir() / "fifo").c_str(), 0600), 0);
    for (auto [name, size] : {std::pair{"big.json", engine::kDataFileLimit + 1}, {"big.txt", engine::kInputScriptLimit + 1},
                              {"big.replay", engine::kReplayFileLimit + 1}}) {
        crush.Write(name, "");
        fs::resize_file(crush.dir() / name, size);
    }
    crush.Write("sub/empty.json", R"({"objects": []})");
    nlohmann::json game = nlohmann::json::parse(test_support::ReadAll(CRUSH_SOURCE_DIR "/assets/scenes/game.json"));
    game["objects"][0]["active"] = false;  // the hub
    crush.Write("sub/inactive_hub.json", game.dump());
    crush.Write("sub/no_mesh.json", R"({"objects": [{"name": "A", "components": [{"class": "MeshFilter", "mesh": "meshes/gone.json"}]}]})");
    for (auto [name, arrays] : {std::pair{"past", R"("indices": [0, 1, 3])"}, {"negative", R"("indices": [0, -1, 2])"},
                                {"short", R"("indices": [0, 1])"}, {"normals", R"("indices": [0, 1, 2], "normals": [[0, 0, 1]])"}}) {
        crush.Write(std::string("sub/") + name + ".mesh.json",
                    std::string(R"({"class": "Mesh", "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], )") + arrays + "}");
        crush.Write(std::string("sub/") + name + ".json", std::string(R"({"objects": [{"name": "A", "components": [{"class": "MeshFilter", "mesh": ")") +
                                                              name + R"(.mesh.json"}]}]})");
    }
    // Values out of the range their field declares.
    nlohmann::json order = nlohmann::json::parse(test_support::ReadAll(CRUSH_SOURCE_DIR "/assets/scenes/game.json"));
    for (auto& component : order["objects"][0]["components"])
        if (component["class"] == "GameStateInstaller") component["gameStatesOrder"][0] = 2147483648u;
    crush.Write("sub/order.json", order.dump());
    crush.Write("sub/mass.json", R"({"objects": [{"name": "A", "components": [{"class": "BoxCollider"}, {"class": "Rigidbody", "mass": -1}]}]})");
    crush.Write("sub/type.json", R"({"objects": [{"name": "A", "components": [{"class": "Destructible", "Type": -5}]}]})");
    nlohmann::json item = nlohmann::json::parse(test_support::ReadAll(CRUSH_SOURCE_DIR "/assets/templates/items/3_cupcake.json"));
    for (auto& component : item["object"]["components"])
        if (component["class"] == "Destructible") component["Type"] = 100;
    crush.Write("sub/kind100.json", item.dump());
    nlohmann::json kinds = nlohmann::json::parse(test_support::ReadAll(CRUSH_SOURCE_DIR "/assets/scenes/game.json"));
    std::function<void(nlohmann::json&)> swap = [&](nlohmann::json& o) {
        if (o.contains("components"))
            for (auto& component : o["components"])
                if (component["class"] == "Plates") component["DestructiblePrefans"][3] = "kind100.json";
        if (o.contains("children"))
            for (auto& child : o["children"]) swap(child);
    };
    for (auto& o : kinds["objects"]) swap(o);
    crush.Write("sub/kinds.json", kinds.dump());
    Result r = crush.Run(c.args);
    if (r.output.find("cannot render offscreen") != std::string::npos) GTEST_SKIP() << r.output;
    EXPECT_EQ(r.status, c.status) << r.output;
    ASSERT_EQ(r.errors.size(), 1u) << r.output;
    EXPECT_EQ(r.errors[0].substr(0, c.line.size()), c.line) << r.output;
}

std::vector<OutputCase> OutputCases() {
    std::vector<OutputCase> cases;
    for (const char* opt : {"dump", "log", "analytics", "screenshot"}) {
        std::string o = opt, the = "[error] the " + o + " file ";
        cases.push_back({"--" + o + " /dev/full", 2, the + "/dev/full: cannot write the file: No space left on device"});
        cases.push_back({"--" + o + " gone/out", 2, the + "gone/out: the folder gone does not exist"});
        cases.push_back({"--" + o + " sub", 2, the + "sub: is a folder, not a file"});
        cases.push_back({"--" + o + " ''", 2, "crush: --" + o + ": expected a file name, got an empty value"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Outputs, AppOutput, ::testing::ValuesIn(OutputCases()),
                         testing_support::PrintedName());

INSTANTIATE_TEST_SUITE_P(
    Values, AppOutput,
    ::testing::Values(OutputCase{"--prefs ''", 2, "crush: --prefs: expected a folder, got an empty value"},
                      OutputCase{"--scene ''", 2, "crush: --scene: expected a file name, got an empty value"},
                      OutputCase{"--levels 4294967296", 2,
                           "crush: --levels: expected a whole number from 1 to 2147483647, got '4294967296'"},
                      // No last frame to write: refused, not a silent run without the picture.
                      OutputCase{"--frames 0 --screenshot shot.png", 2,
                                 "crush: --screenshot: --frames 0 runs no frame to take"},
                      OutputCase{"--levels 2 --screenshot shot.png", 2,
                                 "crush: --screenshot: a headless --levels run ends at a frame not known in advance"}),
                         testing_support::PrintedName());

INSTANTIATE_TEST_SUITE_P(
    Inputs, AppOutput,
    ::testing::Values(
        // Not under the asset folder: the file as given and why it can't be read.
        OutputCase{"--scene /nonexistent.json", 2,
             "[error] /nonexistent.json: cannot read the file: No such file or directory"},
        OutputCase{"--scene sub", 2, "[error] sub: is a folder, not a file"},
        OutputCase{"--scene sub/huge.json", 2,
             "[error] sub/huge.json: line 2, column 30: not valid JSON: number overflow parsing '1e400'"},
        OutputCase{"--scene sub/list.json", 2,
             "[error] sub/list.json: /scenes/1: scenes/gone.json: cannot read the file: No such file or directory"},
        OutputCase{"--scene sub/entry.json", 2, "[error] sub/entry.json: /scenes/1: expected a scene path"},
        OutputCase{"--input sub", 2, "[error] sub: is a folder, not a file"},
        OutputCase{"--input input.txt", 2,
             "[error] input.txt:2: expected a frame number first, got \"\\x01\\xff release\""},
        // Meshes are checked as they load, headless too.
        OutputCase{"--scene sub/no_mesh.json", 2,
                   "[error] sub/no_mesh.json: /objects/0/components/0/mesh: meshes/gone.json: cannot read the file"},
        OutputCase{"--scene sub/past.json", 2,
                   "[error] sub/past.json: /objects/0/components/0/mesh: past.mesh.json: /indices/2: indices[2] = 3 is "
                   "out of range (3 positions)"},
        OutputCase{"--scene sub/negative.json", 2,
                   "[error] sub/negative.json: /objects/0/components/0/mesh: negative.mesh.json: /indices/1: indices[1] is "
                   "negative"},
        OutputCase{"--scene sub/short.json", 2,
                   "[error] sub/short.json: /objects/0/components/0/mesh: short.mesh.json: /indices: indices: 2 is not a "
                   "multiple of 3"},
        OutputCase{"--scene sub/normals.json", 2,
                   "[error] sub/normals.json: /objects/0/components/0/mesh: normals.mesh.json: /normals: normals: 1 given "
                   "for 3 positions"}),
                         testing_support::PrintedName());

INSTANTIATE_TEST_SUITE_P(
    Ranges, AppOutput,
    ::testing::Values(OutputCase{"--scene sub/order.json", 2,
                                 "[error] sub/order.json: /objects/0/components/1/gameStatesOrder/0: expected one of "
                                 "Loading, TapToStart, Game, Finish, got 2147483648"},
                      OutputCase{"--scene sub/mass.json", 2,
                                 "[error] sub/mass.json: /objects/0/components/1/mass: expected a number from 0.0 to "},
                      OutputCase{"--scene sub/type.json", 2,
                                 "[error] sub/type.json: /objects/0/components/0/Type: expected a whole number from 0 to "
                                 "2147483647, got -5"},
                      OutputCase{"--scene sub/kinds.json", 2,
                                 "[error] sub/kinds.json: /objects/1/children/1/children/0/components/0/DestructiblePrefans/3: "
                                 "the template's Destructible.Type is 100, not its place 3 in this list"}),
                         testing_support::PrintedName());

// Scenes that load whole but where the game can't start: one line, exit 1.
INSTANTIATE_TEST_SUITE_P(
    CannotStart, AppOutput,
    ::testing::Values(OutputCase{"--scene sub/empty.json", 1,
                                 "[error] sub/empty.json: the game cannot start: its first scene has no active hub"},
                      OutputCase{"--scene sub/inactive_hub.json", 1,
                                 "[error] sub/inactive_hub.json: the game cannot start: its first scene has no active hub"}),
                         testing_support::PrintedName());

// Only a regular file is read, up to its reader's limit: a FIFO would block
// the run, a device never ends.
std::vector<OutputCase> SpecialFileCases() {
    std::vector<OutputCase> cases;
    for (const char* opt : {"--scene", "--input", "--replay"}) {
        cases.push_back({std::string(opt) + " fifo", 2, "[error] fifo: is a FIFO, not a regular file"});
        cases.push_back({std::string(opt) + " /dev/zero", 2, "[error] /dev/zero: is a character device, not a regular file"});
    }
    for (auto [opt, file, limit] : {std::tuple{"--scene", "big.json", engine::kDataFileLimit},
                                    {"--input", "big.txt", engine::kInputScriptLimit},
                                    {"--replay", "big.replay", engine::kReplayFileLimit}})
        cases.push_back({std::string(opt) + " " + file, 2,
                         std::string("[error] ") + file + ": is " + std::to_string(limit + 1) +
                             " bytes, over the limit of " + std::to_string(limit) + " bytes"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SpecialFiles, AppOutput, ::testing::ValuesIn(SpecialFileCases()),
                         testing_support::PrintedName());

// Paths on the command line are the caller's: a scene list under the working
// folder is found there (its scenes in the asset folder), and the outputs
// land there.
TEST(AppPaths, RelativeToTheWorkingFolder) {
    Crush crush;
    crush.Write("sub/cylinders.json", R"({"scenes": ["scenes/cylinders.json"]})");
    Result r = crush.Run("--scene sub/cylinders.json --dump run.json --log run.log --analytics run.jsonl");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(r.errors.empty()) << r.output;
    for (const char* f : {"run.json", "run.log", "run.jsonl"}) EXPECT_TRUE(fs::exists(crush.dir() / f)) << f;
}

// A --levels run without --frames that reaches the frame cap first has not
// done what was asked: it says so and exits with 3, the dump still written.
TEST(AppLevelsCap, SaysSoAndExitsWith3) {
    Crush crush;
    Options o;
    o.headless = true;
    o.autoplay = true;
    o.levels = 3;
    o.prefs = (crush.dir() / "prefs").string();
    o.dump = (crush.dir() / "run.json").string();
    CommandLineRun run(o, 30);
    ASSERT_EQ(run.Build(CRUSH_SOURCE_DIR "/assets"), 0);
    ::testing::internal::CaptureStderr();
    const int status = run.Run();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 3);
    EXPECT_NE(said.find("crush: only 0 of 3 levels finished in 30 frames, the cap of a --levels run without --frames"),
              std::string::npos)
        << said;
    EXPECT_TRUE(fs::exists(crush.dir() / "run.json"));
}

}  // namespace
