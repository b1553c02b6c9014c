// Template copies in a scene file with field overrides of their children,
// addressed by child path, and the errors that name a bad override.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene_loader.h"
#include "engine/core/world.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"
#include "support/case_names.h"

using namespace engine;

namespace {

// Has one field of each kind the overrides below set: a text, a number and a reference to another
// object. The tests read them back to see what the loader wrote.
class OverrideProbe : public Component {
    ENGINE_OBJECT(OverrideProbe, Component)
public:
    std::string label;
    int count = 0;
    Ref<GameObject> other;
};
// The names given here are the keys the JSON uses. A key that isn't registered, such as "colour"
// in the error cases, is expected to be refused as an unknown field.
ENGINE_REGISTER(OverrideProbe) {
    t.Field("label", &OverrideProbe::label);
    t.Field("count", &OverrideProbe::count);
    t.Field("other", &OverrideProbe::other);
}

// Root "Panel" with a probe; "Row/Cell" with a probe; "Row/Twin" with two;
// two siblings named "Dup"; "Row" itself has no probe.
constexpr const char* kPanel = R"({"object": {"name": "Panel",
  "components": [{"class": "OverrideProbe", "label": "root"}],
  "children": [
    {"name": "Row", "children": [
      {"name": "Cell", "components": [{"class": "OverrideProbe", "label": "cell", "count": 1}]},
      {"name": "Twin", "components": [{"class": "OverrideProbe"}, {"class": "OverrideProbe"}]}]},
    {"name": "Dup"}, {"name": "Dup"}]}})";

class CoreSceneOverrides : public testing_support::EngineTest {
protected:
    // The error suite derives from this class, so its cases also find the template file in place.
    void SetUp() override {
        EngineTest::SetUp();
        WriteAsset("templates/panel.json", kPanel);
    }
    // An empty path means the root itself, as an override without "child" does. The result is null
    // if Find gives no transform, so a test that dereferences it directly relies on the path and
    // the probe being there. On an object with two probes, such as "Row/Twin", the result can't
    // tell which one it is.
    OverrideProbe* Probe(GameObject* root, const std::string& path) {
        Transform* t = path.empty() ? root->transform() : root->transform()->Find(path);
        return t ? t->gameObject()->GetComponent<OverrideProbe>() : nullptr;
    }
    // Looks at root objects only and returns the first with that name, or null. A copy is found by
    // the name the scene gives it, "A" or "B", not by the template's "Panel".
    GameObject* Root(const std::string& name) {
        for (GameObject* g : world().RootObjects())
            if (g->name() == name) return g;
        return nullptr;
    }
};

TEST_F(CoreSceneOverrides, SetChildFieldsOfOneCopyOnly) {
    // Copy A has two entries for the same cell and one without a child path; copy B has none and
    // serves as the control. "Target" stands last, so the reference in A points to an object
    // listed after it.
    WriteAsset("scenes/s.json", R"({"objects": [
      {"template": "templates/panel.json", "name": "A", "overrides": [
        {"child": "Row/Cell", "class": "OverrideProbe", "label": "first", "other": {"object": "Target"}},
        {"child": "Row/Cell", "class": "OverrideProbe", "label": "second"},
        {"class": "OverrideProbe", "count": 7}]},
      {"template": "templates/panel.json", "name": "B"},
      {"name": "Target"}]})");
    SceneLoader::LoadScene(world(), "scenes/s.json");
    GameObject* a = Root("A");
    GameObject* b = Root("B");
    ASSERT_TRUE(a && b);

    OverrideProbe* cell = Probe(a, "Row/Cell");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->label, "second") << "overrides apply in list order";
    EXPECT_EQ(cell->count, 1) << "a field not overridden keeps the template's value";
    // Only the first entry for the cell names "other". That it is still set shows that the second
    // entry replaced the label alone and did not reset the rest of the component.
    ASSERT_TRUE(cell->other) << "a reference in an override resolves in the scene file, also forward";
    EXPECT_EQ(cell->other.get(), Root("Target"));
    // The template gives the root probe only a label, so its count would be 0 without the third
    // entry. The label checked next must survive that entry.
    EXPECT_EQ(Probe(a, "")->count, 7) << "no child path: the copy's root";
    EXPECT_EQ(Probe(a, "")->label, "root");

    // B comes after A in the scene. If A's overrides were written into a template that both copies
    // share, B's cell would read "second" here instead of "cell".
    EXPECT_EQ(Probe(b, "Row/Cell")->label, "cell") << "the template itself must not change";
    EXPECT_FALSE(Probe(b, "Row/Cell")->other);
    EXPECT_EQ(Probe(b, "")->count, 0);
}

struct BadOverrideCase {
    const char* object;  // the scene's one object
    const char* error;   // after "scenes/bad.json: "
};

// Takes the template and the engine set-up from the suite above and adds one bad scene object per
// run.
class CoreSceneOverrideErrors : public CoreSceneOverrides, public ::testing::WithParamInterface<BadOverrideCase> {};

TEST_P(CoreSceneOverrideErrors, NameFilePathAndProblemAndLeaveNothingBehind) {
    // "Before" takes index 0, so the object of the case is always /objects/1 in the expected
    // errors. It is also a valid object that a failed load could leave in the world.
    WriteAsset("scenes/bad.json", std::string(R"({"objects": [{"name": "Before"}, )") + GetParam().object + "]}");
    try {
        SceneLoader::LoadScene(world(), "scenes/bad.json");
        // FAIL returns from the test, so the object count below is checked only after a LoadError.
        FAIL() << "no error";
    } catch (const LoadError& e) {
        // The whole message is compared, so a change of wording in the loader needs the same
        // change in the cases below.
        EXPECT_EQ(std::string(e.what()), std::string("scenes/bad.json: ") + GetParam().error);
    }
    // Zero includes "Before": a failed load must not keep even the valid objects listed ahead of
    // the bad one.
    EXPECT_EQ(world().ObjectCount(), 0u);
}

// A macro, because only literals join with their neighbours at compile time. "{" TEMPLATE and the
// raw string after it become one object that starts with the template's key; the trailing comma
// lets the next key follow.
#define TEMPLATE R"("template": "templates/panel.json", )"
// The path in each error goes as deep as the fault: /overrides for the list, /overrides/0 for an
// entry, then /child, /class or the field's own name. Each case has at most one override, hence
// the 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreSceneOverrideErrors,
    ::testing::Values(
        BadOverrideCase{R"({"name": "P", "overrides": []})",
                        R"(/objects/1/overrides: overrides need a "template" to apply to)"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": {"Row/Cell": {}}})",
                        R"(/objects/1/overrides: expected a list of overrides [{"child": PATH, "class": NAME, fields...}])"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": [{"child": "Row/Cell", "label": "x"}]})",
                        R"(/objects/1/overrides/0: expected an override {"child": PATH, "class": NAME, fields...})"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": [{"child": 3, "class": "OverrideProbe"}]})",
                        "/objects/1/overrides/0/child: expected a text, got 3"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": [{"child": "Row/Nope", "class": "OverrideProbe"}]})",
                        "/objects/1/overrides/0/child: template 'templates/panel.json' has no child 'Nope' under 'Row'"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": [{"child": "Dup", "class": "OverrideProbe"}]})",
                        "/objects/1/overrides/0/child: template 'templates/panel.json' has 2 children named 'Dup' "
                        "under the root; the path must pick one"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": [{"child": "Row//Cell", "class": "OverrideProbe"}]})",
                        "/objects/1/overrides/0/child: child path 'Row//Cell' has an empty name (a '/' too many)"},
        // The scene's own children are not part of the template.
        BadOverrideCase{"{" TEMPLATE R"("children": [{"name": "Extra"}],
                           "overrides": [{"child": "Extra", "class": "OverrideProbe"}]})",
                        "/objects/1/overrides/0/child: template 'templates/panel.json' has no child 'Extra' "
                        "under the root"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": [{"child": "Row/Cell", "class": "Nope"}]})",
                        "/objects/1/overrides/0/class: unknown component class 'Nope'"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": [{"child": "Row", "class": "OverrideProbe"}]})",
                        "/objects/1/overrides/0/class: 'Row' of template 'templates/panel.json' has no "
                        "OverrideProbe component"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": [{"child": "Row/Twin", "class": "OverrideProbe"}]})",
                        "/objects/1/overrides/0/class: 'Row/Twin' of template 'templates/panel.json' has 2 "
                        "OverrideProbe components; an override can't tell them apart"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": [{"child": "Row/Cell", "class": "OverrideProbe", "colour": 1}]})",
                        "/objects/1/overrides/0/colour: unknown field of OverrideProbe"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": [{"class": "OverrideProbe", "label": 5}]})",
                        "/objects/1/overrides/0/label: expected a text, got 5"},
        BadOverrideCase{"{" TEMPLATE R"("overrides": [{"class": "OverrideProbe", "other": {"object": "Z"}}]})",
                        "/objects/1/overrides/0/other/object: no object 'Z' in this file"}),
                         testing_support::NameBy([](const BadOverrideCase& c) { return std::string(c.error); }));
#undef TEMPLATE

}  // namespace
