// A test fixture on a shipped scene the test starts itself
// (eng_ = StartShippedScene(...)): the engine goes and the framework's
// registries are emptied after each test. `Base` is ::testing::Test or a
// ::testing::TestWithParam<...>.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/shipped_scene.h"
#include "framework/registries.h"

namespace testing_support {

template <class Base = ::testing::Test>
class ShippedSceneTest : public Base {
protected:
    void TearDown() override {
        eng_.reset();
        Brastel::ResetRegistries();
    }
    // `n` frames of 1/60 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) eng_->Frame(1.0f / 60.0f);
    }
    Brastel::GameData& Game() { return RunRecord(); }

    std::unique_ptr<engine::Engine> eng_;
};

}  // namespace testing_support
