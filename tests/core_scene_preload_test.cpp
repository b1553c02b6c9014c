// Loading a scene's data files one at a time ahead of the scene: what is
// found in a file's strings, the order (what a file names before the file),
// and that the scene then builds from the cache, or reports in its own
// terms a file the head start could not load.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/random.h"

#include <set>
#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_preload.h"
#include "engine/core/world.h"
#include "framework/pooling/pool.h"
#include "framework/registries.h"
#include "support/case_names.h"
#include "support/engine_fixture.h"
#include "support/shipped_scene.h"

using namespace engine;

namespace {

class PreloadNote final : public Asset {
    ENGINE_OBJECT(PreloadNote, Asset)
public:
    int value = 0;
};
ENGINE_REGISTER(PreloadNote) { t.Field("value", &PreloadNote::value); }

class PreloadProbe : public Component {
    ENGINE_OBJECT(PreloadProbe, Component)
public:
    Ref<PreloadNote> note;
    Ref<PreloadNote> other;
    std::string label;
};
ENGINE_REGISTER(PreloadProbe) {
    t.Field("note", &PreloadProbe::note);
    t.Field("other", &PreloadProbe::other);
    t.Field("label", &PreloadProbe::label);
}

struct NamesCase {
    std::string name;
    std::string text;
    std::vector<std::string> found;
};

class CoreScenePreloadNames : public testing::TestWithParam<NamesCase> {};

TEST_P(CoreScenePreloadNames, AreTheJsonPathStringsOfTheText) {
    std::vector<std::string> found;
    for (std::string_view s : ScenePreload::DataFileNames(GetParam().text)) found.emplace_back(s);
    EXPECT_EQ(found, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoreScenePreloadNames,
    testing::Values(
        NamesCase{"ValuesAndKeysInOrder", R"({"a.json": "t/b.json", "x": ["c.json", "d.png"]})",
                  {"a.json", "t/b.json", "c.json"}},
        NamesCase{"RepeatsKept", R"(["a.json", "a.json"])", {"a.json", "a.json"}},
        NamesCase{"TheExtensionAloneIsNoName", R"([".json", "json", "a.jsonx"])", {}},
        // An escaped quote does not end the string; the string is no path.
        NamesCase{"EscapedStringsSkipped", R"(["a\".json", "b\\c.json", "d.json"])", {"d.json"}},
        NamesCase{"UnterminatedStringIgnored", R"(["a.json", "b.json)", {"a.json"}},
        NamesCase{"NoStrings", "[1, 2, {}]", {}}),
    testing_support::NameBy([](const NamesCase& c) { return c.name; }));

class CoreScenePreload : public testing_support::EngineTest {
protected:
    std::set<std::string> Cached() {
        std::set<std::string> out;
        for (auto& [path, asset] : eng().assets().assets) out.insert(path);
        return out;
    }
};

TEST_F(CoreScenePreload, LoadsWhatEachFileNamesBeforeItAndTheSceneBuildsFromTheCache) {
    WriteAsset("data/x.json", R"({"class": "PreloadNote", "value": 1})");
    WriteAsset("data/y.json", R"({"class": "PreloadNote", "value": 2})");
    WriteAsset("templates/a.json", R"({"object": {"name": "A", "components": [
      {"class": "PreloadProbe", "note": "data/x.json", "other": {"asset": "data/y.json"}}]}})");
    WriteAsset("scenes/s.json", R"({"objects": [{"template": "templates/a.json"},
      {"name": "B", "components": [{"class": "PreloadProbe", "note": "data/y.json"}]}]})");

    ScenePreload preload("scenes/s.json");
    std::vector<std::set<std::string>> steps;
    while (preload.Next()) steps.push_back(Cached());
    const std::vector<std::set<std::string>> expected = {
        {"data/x.json"},
        {"data/x.json", "data/y.json"},
        {"data/x.json", "data/y.json", "templates/a.json"},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(preload.done(), 3);
    EXPECT_EQ(preload.found(), 3);
    EXPECT_FALSE(preload.Next());

    SceneLoader::LoadScene(world(), "scenes/s.json");
    EXPECT_EQ(Cached(), expected.back()) << "the scene loaded a file the preload had not";
    GameObject* b = world().Find("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetComponent<PreloadProbe>()->note.get(), Assets::Load<PreloadNote>("data/y.json"));
}

TEST_F(CoreScenePreload, SkipsWhatCannotLoadAndTheSceneReportsItWithItsPlace) {
    WriteAsset("data/bad.json", R"({"class": "PreloadNote", "value": "many"})");
    WriteAsset("scenes/other.json", R"({"objects": []})");
    WriteAsset("scenes/s.json", R"({"objects": [{"name": "B", "components": [{"class": "PreloadProbe",
      "note": "data/bad.json", "other": "data/missing.json", "label": "scenes/other.json"}]}]})");

    ScenePreload preload("scenes/s.json");
    int steps = 0;
    while (preload.Next()) ++steps;
    // The missing file takes no step of its own; the bad one and the scene
    // named as a text (no asset) are tried and left.
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(preload.done(), 3);
    EXPECT_EQ(preload.found(), 3);
    EXPECT_TRUE(Cached().empty());

    try {
        SceneLoader::LoadScene(world(), "scenes/s.json");
        FAIL() << "the scene loaded with a bad asset";
    } catch (const LoadError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("scenes/s.json: /objects/0/components/0/note"), std::string::npos) << what;
        EXPECT_NE(what.find("data/bad.json"), std::string::npos) << what;
    }
}

TEST_F(CoreScenePreload, AMissingSceneIsNothingToDo) {
    ScenePreload preload("scenes/none.json");
    EXPECT_FALSE(preload.Next());
    EXPECT_EQ(preload.done(), 0);
    EXPECT_EQ(preload.found(), 0);
}

// The shipped scenes: after the head start the scene's build reads no data
// file of its own (what the page would otherwise load in one go) but the
// pools, which the pool installer lists from its folder.
class CoreScenePreloadShipped : public testing::TestWithParam<std::string> {
protected:
    const testing_support::FreshRegistries fresh_;
};

TEST_P(CoreScenePreloadShipped, LeavesTheSceneNoDataFileToLoad) {
    Engine eng;
    EngineScope scope(eng);
    Random::Seed(1);
    Assets::SetRoot(CRUSH_SOURCE_DIR "/assets");
    eng.InstallModules();
    eng.SetSceneList({GetParam()});
    ScenePreload preload(GetParam());
    while (preload.Next()) {
    }
    EXPECT_GT(preload.done(), 0);
    std::set<std::string> before;
    for (auto& [path, asset] : eng.assets().assets) before.insert(path);
    eng.LoadSceneNow(0);
    for (auto& [path, asset] : eng.assets().assets) {
        if (path.ends_with(".json") && !dynamic_cast<const Brastel::Pooling::Pool*>(asset.get())) {
            EXPECT_TRUE(before.count(path)) << path << " was left to the scene's build";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, CoreScenePreloadShipped, testing::Values("scenes/game.json", "scenes/cylinders.json"),
                         testing_support::NameBy([](const std::string& p) { return p; }));

}  // namespace
