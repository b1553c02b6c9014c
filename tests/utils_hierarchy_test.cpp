/*
 * Checks the helpers of My that walk a tree of objects: finding by name, setting layers and
 * collecting rigid bodies. Each test describes its tree as pairs of ids, Build creates the objects
 * in the world, and O and Ids translate between ids and objects so that results can be compared as
 * readable lists. The order of the results matters as much as their content, since the single
 * search goes breadth first and the collecting ones depth first.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/core/game_object.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "support/engine_fixture.h"
#include "utils/my.h"
#include "support/case_names.h"

using engine::GameObject;
using engine::Transform;

namespace {

// A tree of objects given as (id, parent id); an object's name is its id up
// to a '#', so several objects can share a name.
class UtilsHierarchy : public testing_support::EngineTest {
protected:
    // A parent has to be listed before its children, because at() throws for an id that has not
    // been built yet. A null parent makes a root.
    void Build(std::initializer_list<std::pair<const char*, const char*>> nodes) {
        for (auto [id, parent] : nodes) {
            std::string name = id;
            // "Wheel#B" is stored under its full id but named "Wheel"; an id without '#' is used
            // whole.
            if (auto hash = name.find('#'); hash != std::string::npos) name = name.substr(0, hash);
            Transform* p = parent ? objects_.at(parent)->transform() : nullptr;
            objects_[id] = world().CreateObject(name, p);
        }
    }
    GameObject* O(const char* id) { return objects_.at(id); }
    // Looks each transform up by address and keeps the order given. One that belongs to no built
    // object adds nothing, so the list comes out shorter and the comparison fails.
    std::vector<std::string> Ids(const std::vector<Transform*>& ts) {
        std::vector<std::string> out;
        for (Transform* t : ts)
            for (auto& [id, g] : objects_)
                if (g->transform() == t) out.push_back(id);
        return out;
    }
    std::map<std::string, GameObject*> objects_;
};

// A(B(D), C), all four named "Wheel".
TEST_F(UtilsHierarchy, SameNameEverywhere) {
    Build({{"Wheel#A", nullptr}, {"Wheel#B", "Wheel#A"}, {"Wheel#C", "Wheel#A"}, {"Wheel#D", "Wheel#B"}});
    Transform* a = O("Wheel#A")->transform();
    EXPECT_EQ(My::FindChildByName(a, "Wheel"), a);
    EXPECT_EQ(Ids(My::FindChildrenByName(a, "Wheel")), (std::vector<std::string>{"Wheel#B", "Wheel#D", "Wheel#C"}));

    engine::PhysicsModule::Install(eng());
    std::vector<engine::Rigidbody*> bodies;
    // Bodies are added in the order A, B, C, D but expected as A, B, D, C, so a result in order of
    // creation would not pass. Unlike the search for children, this one includes the starting
    // object.
    for (const char* id : {"Wheel#A", "Wheel#B", "Wheel#C", "Wheel#D"}) O(id)->AddComponent<engine::Rigidbody>();
    std::vector<engine::Rigidbody*> got = My::GetRigidBodyRecursively(O("Wheel#A"));
    std::vector<engine::Rigidbody*> want;
    for (const char* id : {"Wheel#A", "Wheel#B", "Wheel#D", "Wheel#C"})
        want.push_back(O(id)->GetComponent<engine::Rigidbody>());
    EXPECT_EQ(got, want);
}

struct FindCase {
    const char* name;
    const char* firstMatch;  // by FindChildByName from Root, null for none
    std::vector<std::string> all;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// FindCase.
void PrintTo(const FindCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class UtilsFindByName : public UtilsHierarchy, public ::testing::WithParamInterface<FindCase> {};

// Root(Left(Deep#1(T#Deeper), T#Mid), T#Right(Leaf), Hidden(Deep#2)); Hidden inactive.
TEST_P(UtilsFindByName, BreadthFirstForOneDepthFirstForAll) {
    // For "T" the breadth-first search meets T#Right among Root's children before it goes a level
    // deeper. Depth first goes down Left, then Deep#1, and so lists T#Deeper, T#Mid and then
    // T#Right.
    Build({{"Root", nullptr},
           {"Left", "Root"},
           {"T#Right", "Root"},
           {"Hidden", "Root"},
           {"Deep#1", "Left"},
           {"T#Mid", "Left"},
           {"T#Deeper", "Deep#1"},
           {"Leaf", "T#Right"},
           {"Deep#2", "Hidden"}});
    O("Hidden")->SetActive(false);
    Transform* found = My::FindChildByName(O("Root")->transform(), GetParam().name);
    if (GetParam().firstMatch)
        EXPECT_EQ(found, O(GetParam().firstMatch)->transform());
    else
        EXPECT_EQ(found, nullptr);
    EXPECT_EQ(Ids(My::FindChildrenByName(O("Root")->transform(), GetParam().name)), GetParam().all);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UtilsFindByName,
    ::testing::Values(
        // Right is one level up from Mid and Deeper, so it wins though Left comes first.
        FindCase{"T", "T#Right", {"T#Deeper", "T#Mid", "T#Right"}},
        FindCase{"Root", "Root", {}},  // the parent itself is tested first but never listed
        FindCase{"Deep", "Deep#1", {"Deep#1", "Deep#2"}},  // inactive objects count
        FindCase{"Leaf", "Leaf", {"Leaf"}}, FindCase{"leaf", nullptr, {}}, FindCase{"", nullptr, {}}),
                         testing_support::PrintedName());

TEST_F(UtilsHierarchy, LayerGoesDownTheWholeTreeAndBadLayersChangeNothing) {
    Build({{"A", nullptr}, {"B", "A"}, {"C", "B"}, {"Other", nullptr}});
    // An inactive object in the middle must not stop the walk: C below it gets the layer too.
    O("B")->SetActive(false);
    My::SetLayerRecursively(O("A"), 7);
    for (const char* id : {"A", "B", "C"}) EXPECT_EQ(O(id)->layer(), 7) << id;
    EXPECT_EQ(O("Other")->layer(), 0);
    for (int bad : {-1, 32}) {
        EXPECT_THROW(My::SetLayerRecursively(O("A"), bad), std::out_of_range);
        // C is at the bottom of the tree and still has 7, so the refused call did not reach it.
        EXPECT_EQ(O("C")->layer(), 7);
    }
}

TEST_F(UtilsHierarchy, RigidBodiesOnlyWhereThereAreSome) {
    engine::PhysicsModule::Install(eng());
    Build({{"A", nullptr}, {"B", "A"}, {"C", "B"}, {"D", "A"}});
    auto* c = O("C")->AddComponent<engine::Rigidbody>();
    auto* d = O("D")->AddComponent<engine::Rigidbody>();
    // A and B have no body and leave no null entries behind. C comes before D because B's branch
    // is finished first.
    EXPECT_EQ(My::GetRigidBodyRecursively(O("A")), (std::vector<engine::Rigidbody*>{c, d}));
    EXPECT_TRUE(My::GetRigidBodyRecursively(O("B"))[0] == c);
    EXPECT_THROW(My::GetRigidBodyRecursively(nullptr), std::invalid_argument);
}

}  // namespace
