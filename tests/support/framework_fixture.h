// A fresh engine and a fresh hub registry, with journalling game systems.
#pragma once

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "framework/bootstrap.h"
#include "framework/registries.h"
#include "support/engine_fixture.h"

namespace testing_support {

// Every journalling system appends "<label> <event>" here.
std::vector<std::string>& Journal();

class FrameworkTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Brastel::ResetRegistries();
        Journal().clear();
        WriteAsset("configs/game.json", R"({"class":"GameConfig"})");
    }
    void TearDown() override {
        EngineTest::TearDown();
        Brastel::ResetRegistries();
    }
    // A scene with the hub, its installers and the given state descriptions
    // (a JSON list of objects), started with `order`.
    std::string Scene(const std::string& states, const std::string& order, bool withPlayerData = true) {
        return R"({"objects":[{"name":"Hub","components":[
            {"class":"Bootstrap","config":"configs/game.json"},
            {"class":"GameStateInstaller","useArray":true,"getFromScene":true,"gameStatesOrder":)" +
               order + R"(},)" + (withPlayerData ? R"({"class":"PlayerDataInstaller"},)" : "") +
               R"({"class":"InjectionsInstaller"}]},
            {"name":"States","children":)" +
               states + "}]}";
    }
    void Load(const std::string& sceneText) {
        WriteAsset("scenes/test.json", sceneText);
        eng().SetSceneList({"scenes/test.json"});
        eng().LoadSceneNow(0);
    }
    std::vector<std::string> TakeJournal() {
        auto j = Journal();
        Journal().clear();
        return j;
    }
    engine::LogCapture log;
};

}  // namespace testing_support
