#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"

using namespace engine;

namespace {

class Marker : public Component {
    ENGINE_OBJECT(Marker, Component)
public:
    std::string label;
};
ENGINE_REGISTER(Marker) {
    t.Field("label", &Marker::label);
    t.Indexed();
}

// Listed in Marker's index as well as in its own.
class SubMarker final : public Marker {
    ENGINE_OBJECT(SubMarker, Marker)
};
ENGINE_REGISTER(SubMarker) { t.Indexed(); }

// A subclass without an index of its own.
class PlainMarker final : public Marker {
    ENGINE_OBJECT(PlainMarker, Marker)
};
ENGINE_REGISTER(PlainMarker) {}

std::vector<std::string> Labels(const World& w) {
    std::vector<std::string> out;
    for (Marker* m : w.Components<Marker>()) out.push_back(m->label);
    return out;
}

template <class T = Marker>
T* Add(World& w, const std::string& label) {
    T* m = w.CreateObject(label)->AddComponent<T>();
    m->label = label;
    return m;
}

using IndexNames = std::vector<std::string>;

class CoreComponentIndex : public testing_support::EngineTest {};

TEST_F(CoreComponentIndex, KeepsAttachOrderThroughRemovalsAndTheEndOfFrame) {
    World& w = world();
    std::vector<Marker*> m;
    for (int i = 0; i < 6; ++i) m.push_back(Add(w, std::to_string(i)));
    w.Destroy(m[1]->gameObject());
    w.Destroy(m[3]);  // the component alone
    m[4]->gameObject()->SetActive(false);  // inactive ones stay listed
    // Gone at once, before the memory is released...
    EXPECT_EQ(Labels(w), (IndexNames{"0", "2", "4", "5"}));
    EXPECT_EQ(w.Index(Marker::StaticType()).size(), 4u);
    Frames(1);
    // ...and still in order once the holes are closed.
    EXPECT_EQ(Labels(w), (IndexNames{"0", "2", "4", "5"}));
    EXPECT_EQ(w.Index(Marker::StaticType()).slots(), 4u);

    // Slots are right after the components moved down: each removal takes
    // out the component it names, also within one frame.
    Add(w, "6");
    w.Destroy(m[5]->gameObject());
    w.Destroy(m[0]);
    EXPECT_EQ(Labels(w), (IndexNames{"2", "4", "6"}));
    Frames(1);
    w.Destroy(m[2]->gameObject());
    Frames(1);
    EXPECT_EQ(Labels(w), (IndexNames{"4", "6"}));
}

TEST_F(CoreComponentIndex, SubclassesAreInTheirBaseIndexAndTheirOwn) {
    World& w = world();
    Add(w, "a");
    SubMarker* s = Add<SubMarker>(w, "b");
    Add<PlainMarker>(w, "c");
    EXPECT_EQ(Labels(w), (IndexNames{"a", "b", "c"}));
    std::vector<SubMarker*> subs;
    for (SubMarker* x : w.Components<SubMarker>()) subs.push_back(x);
    w.Destroy(s);
    EXPECT_EQ(subs, std::vector<SubMarker*>{s});
    EXPECT_TRUE(w.Components<SubMarker>().empty());
    EXPECT_EQ(Labels(w), (IndexNames{"a", "c"}));
    EXPECT_THROW(w.Index(PlainMarker::StaticType()), std::logic_error);
    EXPECT_THROW(w.Components<Transform>(), std::logic_error);
}

TEST_F(CoreComponentIndex, EachWorldListsOnlyItsOwnAndTemplatesAreNotListed) {
    World other(eng());
    Add(world(), "mine");
    Add(other, "theirs");
    Prefab prefab;
    prefab.NewObject("proto")->AddComponent<Marker>()->label = "proto";
    EXPECT_EQ(Labels(world()), (IndexNames{"mine"}));
    EXPECT_EQ(Labels(other), (IndexNames{"theirs"}));
    // A copy of the template joins the world it is made in.
    world().Instantiate(*prefab.root());
    EXPECT_EQ(Labels(world()), (IndexNames{"mine", "proto"}));
}

TEST_F(CoreComponentIndex, ComponentsAddedDuringAWalkAreVisited) {
    World& w = world();
    for (int i = 0; i < 3; ++i) Add(w, std::to_string(i));
    std::vector<std::string> seen;
    for (Marker* m : w.Components<Marker>()) {
        seen.push_back(m->label);
        // Enough to move the index's storage more than once.
        if (m->label == "1")
            for (int i = 0; i < 100; ++i) Add(w, "new");
        if (m->label == "2") w.Destroy(m);  // itself: the walk goes on
    }
    ASSERT_EQ(seen.size(), 103u);
    EXPECT_EQ(seen[2], "2");
    EXPECT_EQ(seen[3], "new");
    EXPECT_EQ(w.Index(Marker::StaticType()).size(), 102u);
}

// Tearing down a big scene costs time linear in its size: with a list that
// shifts on every removal, 50,000 renderers took minutes.
TEST_F(CoreComponentIndex, FiftyThousandCopiesGoInOneFrame) {
    constexpr int kCopies = 50000;
    Prefab prefab;
    GameObject* proto = prefab.NewObject("Plate");
    proto->AddComponent<MeshFilter>()->mesh = "box";
    proto->AddComponent<MeshRenderer>();
    World& w = world();
    std::vector<GameObject*> copies;
    copies.reserve(kCopies);
    for (int i = 0; i < kCopies; ++i) copies.push_back(w.Instantiate(*prefab.root()));
    ASSERT_EQ(w.Components<Renderer>().size(), static_cast<size_t>(kCopies));
    // Every other one first (holes all over the index), then the rest.
    for (int i = 0; i < kCopies; i += 2) w.Destroy(copies[i]);
    Frames(1);
    EXPECT_EQ(w.Components<Renderer>().size(), static_cast<size_t>(kCopies / 2));
    for (int i = 1; i < kCopies; i += 2) w.Destroy(copies[i]);
    Frames(1);
    EXPECT_TRUE(w.Components<Renderer>().empty());
    EXPECT_EQ(w.ObjectCount(), 0u);
}

}  // namespace
