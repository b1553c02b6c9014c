// A fresh engine per test, with its own scratch asset folder. The engine owns
// its clock, input, tasks, assets, preferences (in memory) and random
// generator, so a new one is fresh state.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng_ = std::make_unique<engine::Engine>();
        eng_->random().Seed(1);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("crush-test-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        eng_->assets().root = dir_.string();
    }
    void TearDown() override {
        eng_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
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
};

}  // namespace testing_support
