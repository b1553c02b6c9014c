/*
 * Exercises two singleton component bases in a real engine world: Singleton, whose instance goes
 * away with its scene, and DontDestroySingleton, whose instance survives unloading. Adding the
 * component to an object is what makes it the instance, if none is registered yet. A later
 * ordinary singleton lives on unregistered, while a later kept one takes its object down with it.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "framework/utilities/dont_destroy_singleton.h"
#include "framework/utilities/singleton.h"
#include "support/engine_fixture.h"
#include "engine/core/reflection.h"

using engine::GameObject;

namespace {

class SingletonProbe : public Brastel::Singleton<SingletonProbe> {
    ENGINE_OBJECT(SingletonProbe, Brastel::Singleton<SingletonProbe>)
public:
    int awakes = 0;
    void Awake() override {
        // This override hides the base's Awake, so the base version has to be called explicitly.
        Singleton::Awake();
        ++awakes;
    }
};
ENGINE_REGISTER(SingletonProbe) {}

class KeptSingletonProbe : public Brastel::DontDestroySingleton<KeptSingletonProbe> {
    ENGINE_OBJECT(KeptSingletonProbe, Brastel::DontDestroySingleton<KeptSingletonProbe>)
public:
    std::string label = "";
};
// Registering the field lets the scene file below set label by name.
ENGINE_REGISTER(KeptSingletonProbe) { t.Field("label", &KeptSingletonProbe::label); }

class FrameworkSingleton : public testing_support::EngineTest {};

TEST_F(FrameworkSingleton, FirstInstanceRegistersAndLaterOnesLiveOnUnregistered) {
    // Asking for the instance does not create one.
    EXPECT_EQ(SingletonProbe::Instance(), nullptr);
    auto* first = world().CreateObject("A")->AddComponent<SingletonProbe>();
    GameObject* other = world().CreateObject("B");
    auto* second = other->AddComponent<SingletonProbe>();
    EXPECT_EQ(SingletonProbe::Instance(), first);
    EXPECT_TRUE(other->IsAlive());
    // The second component was awoken once like any other, although it did not become the
    // instance.
    EXPECT_EQ(second->awakes, 1);

    // Once the registered one is gone the next newcomer takes its place.
    world().Destroy(first->gameObject());
    EXPECT_EQ(SingletonProbe::Instance(), nullptr);
    auto* third = world().CreateObject("C")->AddComponent<SingletonProbe>();
    EXPECT_EQ(SingletonProbe::Instance(), third);
}

TEST_F(FrameworkSingleton, SceneUnloadTakesTheOrdinarySingletonWithIt) {
    world().CreateObject("A")->AddComponent<SingletonProbe>();
    world().UnloadScene();
    EXPECT_EQ(SingletonProbe::Instance(), nullptr);
    auto* next = world().CreateObject("A2")->AddComponent<SingletonProbe>();
    EXPECT_EQ(SingletonProbe::Instance(), next);
}

TEST_F(FrameworkSingleton, ClassTableLinksThroughTheTemplateBase) {
    const engine::TypeInfo& t = SingletonProbe::StaticType();
    // The direct base is the template instance, so IsA below has to pass through it to reach
    // Component.
    ASSERT_NE(t.base, nullptr);
    EXPECT_TRUE(t.IsA(engine::Component::StaticType()));
    EXPECT_EQ(engine::TypeInfo::Find("SingletonProbe"), &t);
}

TEST_F(FrameworkSingleton, KeptSingletonSurvivesReloadsAndTheSceneCopyVanishesAtOnce) {
    WriteAsset("kept.json", R"({"objects":[
        {"name":"Keeper","components":[{"class":"KeptSingletonProbe","label":"scene"}]},
        {"name":"Other"}]})");
    eng().LoadScenePathNow("kept.json");
    KeptSingletonProbe* first = KeptSingletonProbe::Instance();
    ASSERT_NE(first, nullptr);
    // The Ref can be tested after the reload even if the object was destroyed, where a raw pointer
    // could not.
    engine::Ref<GameObject> keeper(first->gameObject());
    // Differs from the file's "scene", so the check after the reload tells the old component from
    // a new copy.
    first->label = "first";

    eng().LoadScenePathNow("kept.json");
    EXPECT_TRUE(keeper);
    EXPECT_EQ(KeptSingletonProbe::Instance(), first);
    EXPECT_EQ(first->label, "first");
    // The reloaded scene's own copy destroyed itself while the scene loaded.
    int keepers = 0;
    // Counts living objects only, as the list may still hold destroyed ones.
    for (GameObject* g : world().objects())
        if (g->IsAlive() && g->name() == "Keeper") ++keepers;
    EXPECT_EQ(keepers, 1);
    // Other was not kept, so finding it shows that the rest of the scene did load again.
    EXPECT_NE(world().Find("Other"), nullptr);
}

TEST_F(FrameworkSingleton, KeptSingletonKeepsItsWholeRoot) {
    GameObject* root = world().CreateObject("Root");
    // The component goes on the child, so the root survives only if the whole hierarchy is kept.
    GameObject* child = world().CreateObject("Child", root->transform());
    child->AddComponent<KeptSingletonProbe>();
    world().UnloadScene();
    EXPECT_TRUE(root->IsAlive());
    EXPECT_TRUE(child->IsAlive());
    GameObject* late = world().CreateObject("Late");
    late->AddComponent<KeptSingletonProbe>();
    // The newcomer's object is already dead when AddComponent returns, so that call's result must
    // not be used here.
    EXPECT_FALSE(late->IsAlive());
    EXPECT_EQ(KeptSingletonProbe::Instance()->gameObject(), child);
}

}  // namespace
