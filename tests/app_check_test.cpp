// `crush --check FILE...`: scene, scene list and template files loaded as a
// run loads them, without playing. A file that can't be used gets the very
// line a run with --scene prints, and exit status 2; every file is tried.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "support/case_names.h"
#include "support/crush_run.h"

namespace {

namespace fs = std::filesystem;

using CheckResult = test_support::CrushResult;

// A scratch working folder for the game.
class CheckFolder : public test_support::ScratchFolder {
public:
    CheckFolder() : ScratchFolder("check") {}
    CheckResult Run(const std::string& args) const { return ScratchFolder::Run("--prefs prefs " + args); }
};

struct CheckCase {
    const char* name;
    const char* text;   // of bad.json
    const char* error;  // the line both a run and the check print starts so
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class AppCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(AppCheck, SaysWhatARunSays) {
    const CheckCase& c = GetParam();
    CheckFolder folder;
    folder.Write("bad.json", c.text);
    CheckResult check = folder.Run("--check bad.json");
    CheckResult run = folder.Run("--headless --frames 1 --scene bad.json");
    EXPECT_EQ(check.status, 2) << check.output;
    ASSERT_EQ(check.errors.size(), 1u) << check.output;
    EXPECT_EQ(check.errors[0].substr(0, std::string(c.error).size()), c.error) << check.output;
    EXPECT_EQ(check.errors, run.errors) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, AppCheck,
    ::testing::Values(
        CheckCase{"NotJson", "{\"objects\": [\n  {\"name\": }]}",
                  "[error] bad.json: line 2, column 12: not valid JSON: syntax error while parsing value - "
                  "unexpected '}'; expected '[', '{', or a literal"},
        CheckCase{"UnknownClass", R"({"objects": [{"name": "A", "components": [{"class": "Fan"}]}]})",
                  "[error] bad.json: /objects/0/components/0/class: unknown component class 'Fan'"},
        CheckCase{"FieldOfTheWrongType",
                  R"({"objects": [{"name": "A", "components": [{"class": "Camera", "fieldOfView": "wide"}]}]})",
                  "[error] bad.json: /objects/0/components/0/fieldOfView: expected a number, got \"wide\""},
        CheckCase{"ListWithAMissingScene", R"({"scenes": ["scenes/game.json", "scenes/gone.json"]})",
                  "[error] bad.json: /scenes/1: scenes/gone.json: cannot read the file: No such file or directory"}),
                         testing_support::PrintedName());

TEST(AppCheckFiles, EveryFileTriedTemplatesBuiltGoodOnesSilent) {
    CheckFolder folder;
    folder.Write("template.json", R"({"object": {"name": "Fan", "components": [{"class": "Camera"}]}})");
    folder.Write("bad_template.json", R"({"object": {"name": "Fan", "colour": "red"}})");
    folder.Write("bad_scene.json", R"({"objects": [{"name": "A", "layer": 40}]})");
    // A list's later scenes are loaded too, which a run does only when it reaches them.
    folder.Write("list.json", R"({"scenes": ["scenes/game.json", "bad_scene.json"]})");

    CheckResult good = folder.Run("--check template.json " CRUSH_SOURCE_DIR "/assets/scenes/list.json");
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_EQ(good.output, "");

    CheckResult bad = folder.Run("--check bad_template.json template.json bad_scene.json");
    EXPECT_EQ(bad.status, 2) << bad.output;
    EXPECT_EQ(bad.errors, (std::vector<std::string>{
                              "[error] bad_template.json: /object/colour: unknown key of an object",
                              "[error] bad_scene.json: /objects/0/layer: expected a layer from 0 to 31, got 40"}))
        << bad.output;

    CheckResult list = folder.Run("--check list.json");
    EXPECT_EQ(list.status, 2) << list.output;
    ASSERT_EQ(list.errors.size(), 1u) << list.output;
    EXPECT_NE(list.errors[0].find("/objects/0/layer: expected a layer from 0 to 31, got 40"), std::string::npos)
        << list.output;

    CheckResult missing = folder.Run("--check gone.json");
    EXPECT_EQ(missing.status, 2);
    ASSERT_EQ(missing.errors.size(), 1u) << missing.output;
    EXPECT_EQ(missing.errors[0].rfind("[error] gone.json: cannot read the file: No such file or directory", 0), 0u)
        << missing.output;

    // The files are the options' last values; another option ends them.
    CheckResult both = folder.Run("--check template.json --schema");
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.errors, std::vector<std::string>{"crush: --schema and --check: one at a time"}) << both.output;
}

}  // namespace
