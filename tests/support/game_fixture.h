// A small game scene built for tests: the hub, the three states with the
// gameplay systems, a bare character with the names the gameplay looks up,
// the HUD and finish texts, and four simple crushable templates.
#pragma once

#include <memory>
#include <string>

#include "engine/anim/animation.h"
#include "engine/core/analytics.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "framework/bootstrap.h"
#include "game/conveyor_list_settings.h"
#include "game/plates.h"
#include "game/player_controls.h"
#include "support/framework_fixture.h"

namespace testing_support {

// Puts a playable level together from text: set-up writes clips and templates into the scratch
// folder, `GameScene` returns scene JSON that names them by path, and the inherited `Load` starts
// it. A test then reaches the running game through `System`, `Game`, `Player` and `Spawn`. `Game`
// and `Player` read the registry that the loaded scene fills, so they come after `Load`. Lines
// reported to analytics gather in a vector for the test to check.
class GameTest : public FrameworkTest {
protected:
    // The base goes first: it makes the engine and the scratch folder that everything below uses.
    void SetUp() override {
        FrameworkTest::SetUp();
        eng().InstallModules();
        // The sink captures this fixture, so `TearDown` has to clear it before the fixture is
        // destroyed.
        engine::Analytics::SetSink([this](const std::string& line) { analytics.push_back(line); });
        // Blank sprites k0 to k7, one for each template kind written below, so the paths in the
        // scene's `ItemsSprites` have something registered under them.
        for (int i = 0; i < 8; ++i) engine::Assets::Add("sprites/k" + std::to_string(i), std::make_unique<engine::Sprite>());
        // Each key is a time and then three values: the hips sink from height 1, where the scene
        // places them, to 0.3 in one second. The path must match the `Girl_Hips` child in
        // `GameScene`.
        WriteAsset("clips/scene.json",
                   R"({"class":"AnimationClip","name":"Scene","length":1,)"
                   R"("curves":[{"path":"Girl_Hips","property":"localPosition","keys":[[0,0,1,0],[1,0,0.3,0]]}]})");
        WriteAsset("clips/twerk.json",
                   R"({"class":"AnimationClip","name":"Twerk","length":1,)"
                   R"("curves":[{"path":"Girl_Hips","property":"localEulerAngles","keys":[[0,0,0,0],[1,0,20,0]]}]})");
        // Point's x of 6.07 is also the character's x in the scene and the default x of `Spawn`.
        WriteAsset("templates/plate.json", R"({"object":{"name":"Plate","children":[{"name":"Point","position":[6.07,0.1,0]}]}})");
        // Odd kinds are hard and only kind 2 is small, so the default four are plain, hard, small,
        // hard. A test can pick a trait by its kind number.
        for (int k = 0; k < 8; ++k) {
            std::string hard = k % 2 ? "true" : "false";
            WriteAsset("templates/item" + std::to_string(k) + ".json",
                       R"({"object":{"name":"Item)" + std::to_string(k) + R"(","tag":"Destructible","components":[)"
                       R"({"class":"Destructible","Type":)" + std::to_string(k) + R"(,"Hard":)" + hard +
                           R"(,"Small":)" + (k == 2 ? "true" : "false") +
                           R"(}],"children":[{"name":"Pieces","children":[{"name":"P1"},{"name":"P2"}]},{"name":"Whole"}]}})");
        }
    }
    // The sink goes before the base tears the engine down, so no later report reaches this
    // fixture.
    void TearDown() override {
        engine::Analytics::SetSink(nullptr);
        FrameworkTest::TearDown();
    }

    // The test scene; `conveyor` picks the variant, `kinds` the number of templates.
    std::string GameScene(bool conveyor = true, int kinds = 4, const std::string& controls = "",
                          const std::string& list = "") {
        // Comma-joined lists of quoted paths, the comma put before each entry but the first: 2
        // kinds give item0 and item1 with one comma between. Templates and sprites exist for 8
        // kinds, so `kinds` should not exceed that.
        std::string prefabs, sprites;
        for (int k = 0; k < kinds; ++k) {
            prefabs += std::string(k ? "," : "") + "\"templates/item" + std::to_string(k) + ".json\"";
            sprites += std::string(k ? "," : "") + "\"sprites/k" + std::to_string(k) + "\"";
        }
        auto slot = [](int k) {
            return R"({"name":"Slot)" + std::to_string(k) + R"(","components":[{"class":"Image"}],"children":[)"
                   R"({"name":"Count","components":[{"class":"Text"}]},{"name":"Frame","children":[{"name":"Check","components":[{"class":"Image"}]}]}]})";
        };
        // `controls` and `list` are pasted in behind an existing field of their component, so a
        // non-empty one must begin with a comma and hold whole key and value pairs. Finish is not
        // in `gameStatesOrder`; it appears as the transition allowed from Game.
        return R"({"objects":[
          {"name":"Hub","components":[
            {"class":"Bootstrap","config":"configs/game.json"},
            {"class":"GameStateInstaller","useArray":true,"getFromScene":true,"gameStatesOrder":["Loading","Game"]},
            {"class":"PlayerDataInstaller"},{"class":"InjectionsInstaller"}]},
          {"name":"States","children":[
            {"name":"Loading","components":[{"class":"GameStateSetuper","type":"Loading","allowedTransitions":["Game"]}],
             "children":[{"name":"Settings","components":[{"class":"GameSettings","ConveyorGame":)" +
               std::string(conveyor ? "true" : "false") + R"(}]}]},
            {"name":"Game","components":[{"class":"GameStateSetuper","type":"Game","allowedTransitions":["Finish"]}],
             "children":[
               {"name":"Plates","components":[{"class":"Plates","PlatesObjects":[{"object":"Plate0"}],
                 "PlatePrefab":"templates/plate.json","DestructiblePrefans":[)" + prefabs + R"(]}]},
               {"name":"List","components":[{"class":"ConveyorListSettings","ItemsSprites":[)" + sprites + "]" + list +
               R"(}]},
               {"name":"Controls","components":[{"class":"PlayerControls")" + controls + R"(}]},
               {"name":"Shaker","components":[{"class":"CameraShaker"}]},
               {"name":"Floor cleaner","components":[{"class":"PlaneDestroyer"}]}]},
            {"name":"Finish","components":[{"class":"GameStateSetuper","type":"Finish","allowedTransitions":[]}],
             "children":[{"name":"Finisher","components":[{"class":"LevelFinish"}]}]}]},
          {"name":"Plate0","position":[0,0,-3]},
          {"name":"CameraShaker","position":[6,2,2]},
          {"name":"Floor","components":[{"class":"TriggerListenerComponent"}]},
          {"name":"RedGirl","position":[6.07,0,4.8],"components":[
             {"class":"Animation","clips":["clips/scene.json","clips/twerk.json"]}],
           "children":[
             {"name":"Girl_Hips","position":[0,1,0],"components":[{"class":"TriggerListenerComponent"}]},
             {"name":"Girl_L_UpLeg"},{"name":"Girl_R_UpLeg"},
             {"name":"Ravioli_girl_body","components":[{"class":"SkinnedMeshRenderer","mesh":"box"}]},
             {"name":"Igolki_R_1","scale":[0,0,0]},{"name":"Igolki_L_1","scale":[0,0,0]},
             {"name":"Igolki_R_2","scale":[0,0,0]},{"name":"Igolki_L_2","scale":[0,0,0]}]},
          {"name":"HUD","children":[
             {"name":"ProgressBar","components":[{"class":"Image","fillAmount":0}]},
             {"name":"LivesCounter","components":[{"class":"Image"}]},
             {"name":"BloodScreen","components":[{"class":"Image","color":[1,1,1,0]}]},
             {"name":"LevelNumberText","components":[{"class":"Text"}]},
             {"name":"ConveyorListGUI","children":[)" + slot(0) + "," + slot(1) + "," + slot(2) + R"(]},
             {"name":"LevelCompleteText","components":[{"class":"Text"}],"children":[{"name":"Stars","children":[
               {"name":"StarL","components":[{"class":"Image"}]},{"name":"StarM","components":[{"class":"Image"}]},
               {"name":"StarR","components":[{"class":"Image"}]}]}]},
             {"name":"LevelFailedText","components":[{"class":"Text"}]}]}
        ]})";
    }

    template <class T>
    T* System() {
        return Brastel::Bootstrap::GetSystem<T>();
    }
    // Takes the last injected item. The pointer is untyped and the cast unchecked, so this rests
    // on the game data being registered last; an item added after it would break this and shift
    // `Player` too.
    Brastel::GameData& Game() {
        auto& items = Brastel::Bootstrap::registry().itemsToInject;
        return *static_cast<Brastel::GameData*>(items.back().ptr);
    }
    // Third from the end: with 5 items, index 2. Fewer than three would wrap the unsigned index.
    Brastel::PlayerData& Player() {
        auto& items = Brastel::Bootstrap::registry().itemsToInject;
        return *static_cast<Brastel::PlayerData*>(items[items.size() - 3].ptr);
    }
    // Works for kinds 0 to 7 whatever number the scene was given, as set-up writes all eight
    // templates. The default spot is the character's x and z, at the height of the plate's Point.
    engine::GameObject* Spawn(int kind, engine::Vec3 at = {6.07f, 0.1f, 4.8f}) {
        auto* p = engine::Assets::Load<engine::Prefab>("templates/item" + std::to_string(kind) + ".json");
        return world().Instantiate(*p->root(), at, engine::Quat::Identity());
    }
    std::vector<std::string> analytics;
};

}  // namespace testing_support
