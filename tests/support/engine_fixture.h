// A fresh engine per test, with its own scratch asset folder. The engine owns
// its clock, input, tasks, assets, preferences (in memory) and random
// generator, so a new one is fresh state.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "support/files.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng_ = std::make_unique<engine::Engine>();
        eng_->random().Seed(1);
        scratch_.emplace("test");
        dir_ = scratch_->dir();
        eng_->assets().root = dir_.string();
    }
    void TearDown() override {
        eng_.reset();
        scratch_.reset();
    }
    // Writes an asset file under the scratch root.
    void WriteAsset(const std::string& path, const std::string& text) {
        auto full = dir_ / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full) << text;
    }
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) eng_->Frame(dt);
    }
    engine::Engine& eng() { return *eng_; }
    engine::World& world() { return eng_->world(); }
    std::filesystem::path dir_;

private:
    std::unique_ptr<engine::Engine> eng_;
    std::optional<test_support::TempFolder> scratch_;
};

}  // namespace testing_support
