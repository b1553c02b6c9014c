// A built-in player that plays through the pointer alone.
//
// It looks at the scene as a player looks at the screen (what lies on the
// plates passing under the character, whether a restart control is shown)
// and answers with presses and releases; it never calls game code.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "app/board_view.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/ui/image.h"

class Autoplayer : public engine::Module {
public:
    // Room for the lists of a conveyor of 64 plates and as many near items;
    // ReserveStorage makes more where a scene has more.
    explicit Autoplayer(engine::Engine& engine);
    const char* Name() const override { return "Autoplayer"; }
    int Order() const override { return -90; }
    void BeginFrame() override;
    void ReserveStorage() override;

private:
    static constexpr size_t kRoom = 64;
    enum class Want { Stand, Sit };
    Want Decide(float speed);
    // On a cylinder stack: sit while a green segment of the top cylinder is
    // under her seat and no harmful one is near. Nothing without a stack.
    std::optional<Want> DecideOnTheStack();
    // Degrees per second the stack turns, as seen over the last frame.
    float StackTurnRate(const engine::Transform& top);
    // Metres per second the plates move, as seen over the last frame.
    float ConveyorSpeed();
    bool ClickRestartIfShown();
    // Her hips, kept while they live; null when the scene has none.
    engine::GameObject* Hips();

    // Whether the level has moved on lately, read off the progress bar as a
    // player would; on a level too fast to score on she stops dodging.
    bool GivenUp();

    bool holding_ = false;
    // Plate positions along the conveyor, sorted by object: last frame's and
    // this frame's (kept, so a frame allocates nothing).
    std::vector<std::pair<const engine::GameObject*, float>> platesZ_, platesNow_;
    std::vector<board_view::NearItem> near_;  // Decide's scratch list
    engine::Ref<engine::GameObject> hips_;
    float speed_ = 0;
    const engine::Transform* lastTop_ = nullptr;  // compared, never read
    float lastYaw_ = 0, turnRate_ = 0;
    engine::Ref<engine::ui::Image> bar_;
    float lastFill_ = -1;
    float stuckSeconds_ = 0;  // game seconds since the bar last moved
    int clickFrames_ = 0;  // >0: a click is under way
    int settle_ = 0;       // frames to wait after a click
    int looked_ = 0;       // frames spent looking at the finish screen
    engine::Vec2 clickAt_;
};
