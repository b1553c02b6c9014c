// The scene list an entry point plays: a list file, or a single scene that is
// then read only once.
#include <gtest/gtest.h>

#include "app/scene_list.h"
#include "support/engine_fixture.h"

namespace {

class AppSceneList : public testing_support::EngineTest {};

TEST_F(AppSceneList, ListOrSingleSceneAndTheBadOnesNamed) {
    WriteAsset("scenes/a.json", R"({"objects": []})");
    WriteAsset("scenes/b.json", R"({"objects": []})");
    WriteAsset("scenes/list.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
    SceneList list = ReadSceneList("scenes/list.json");
    EXPECT_EQ(list.scenes, (std::vector<std::string>{"scenes/a.json", "scenes/b.json"}));
    EXPECT_FALSE(list.firstScene);

    WriteAsset("scenes/one.json", R"({"objects": [{"name": "Only"}]})");
    SceneList one = ReadSceneList("scenes/one.json");
    EXPECT_EQ(one.scenes, std::vector<std::string>{"scenes/one.json"});
    ASSERT_TRUE(one.firstScene);
    // What was read is what gets built, even if the file changes afterwards.
    WriteAsset("scenes/one.json", R"({"objects": [{"name": "Other"}]})");
    eng().SetSceneList(one.scenes);
    eng().LoadSceneNow(0, *one.firstScene);
    EXPECT_NE(world().Find("Only"), nullptr);

    for (auto [text, message] : std::vector<std::pair<const char*, const char*>>{
             {R"({"scenes": []})",
              "scenes/bad.json: /: expected a scene list {\"scenes\": [PATH, ...]} or a scene {\"objects\": [...]}"},
             {R"({"scenes": ["scenes/a.json", 3]})", "scenes/bad.json: /scenes/1: expected a scene path"},
             // An entry that can't be played is found at once, named by the list and its place.
             {R"({"scenes": ["scenes/a.json", "scenes/gone.json"]})",
              "scenes/bad.json: /scenes/1: scenes/gone.json: cannot read the file: No such file or directory"},
             {R"({"scenes": ["scenes"]})", "scenes/bad.json: /scenes/0: scenes: is a folder, not a file"},
             {R"({"scenes": [""]})", "scenes/bad.json: /scenes/0: an empty asset path"},
             {R"({"scenes": ["/etc/passwd"]})",
              "scenes/bad.json: /scenes/0: /etc/passwd: asset paths are relative to the asset folder"}}) {
        WriteAsset("scenes/bad.json", text);
        try {
            ReadSceneList("scenes/bad.json");
            ADD_FAILURE() << text;
        } catch (const std::exception& e) {
            // The message may go on to say where the file was looked for.
            EXPECT_EQ(std::string(e.what()).substr(0, std::string(message).size()), message);
        }
    }
}

}  // namespace
