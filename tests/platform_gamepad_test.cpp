// A pad and the window's focus as a backend reports them, through the runner
// to the game: named gamepad inputs that the player roster joins on, ButtonA
// holding the pointer, pads plugged in and out; and the game held with its
// sound while the window has lost the player.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/host/runner.h"
#include "extras/players.h"
#include "game/presentation.h"
#include "support/device_platform.h"

namespace {

using engine::Input;
using testing_support::DevicePlatform;
using Pad = DevicePlatform::Pad;

class PlatformPads : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RunConfig config;
        config.assetRoot = CRUSH_SOURCE_DIR "/assets";
        config.frameTime = 1 / 60.0f;
        runner_ = std::make_unique<engine::Runner>(config);
        ASSERT_EQ(runner_->Start([&] {
            auto p = std::make_unique<DevicePlatform>(320, 480);
            platform_ = p.get();
            return p;
        }),
                  0);
        engine::EngineScope scope(runner_->engine());
        roster_ = runner_->engine().world().CreateObject("Roster")->AddComponent<Players>();
    }
    void TearDown() override { runner_.reset(); }
    // One frame; the checks after it read the engine's input and world.
    void Frame() {
        ASSERT_TRUE(runner_->Step());
    }
    engine::EngineScope Scope() { return engine::EngineScope(runner_->engine()); }

    std::unique_ptr<engine::Runner> runner_;
    DevicePlatform* platform_ = nullptr;
    Players* roster_ = nullptr;
};

Pad WithAxis(int axis, float value) {
    Pad p;
    p.axes[axis] = value;
    return p;
}
Pad WithButton(int button) {
    Pad p;
    p.buttons[button] = true;
    return p;
}

struct PadCase {
    const char* name;
    int pad;
    Pad state;
    int joinedType;  // -1: nobody joins
};
void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }

class PlatformPadJoins : public PlatformPads, public ::testing::WithParamInterface<PadCase> {};

TEST_P(PlatformPadJoins, TheRosterSeesThePadByItsNames) {
    const PadCase& c = GetParam();
    platform_->SetPad(c.pad, c.state);
    Frame();
    Frame();  // the pad reads the same: nothing more joins
    if (c.joinedType < 0) {
        EXPECT_TRUE(roster_->PlayersList.empty());
        return;
    }
    ASSERT_EQ(roster_->PlayersList.size(), 1u);
    EXPECT_EQ(roster_->PlayersList[0].PlayerControllerType, c.joinedType);
    EXPECT_EQ(roster_->PlayersList[0].PlayerControllerName, "Joystick " + std::to_string(c.pad));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformPadJoins,
    ::testing::Values(PadCase{"ButtonAOfPad2", 2, WithButton(0), 1},
                      PadCase{"RBOfPad8", 8, WithButton(5), 7},
                      PadCase{"LeftStickYPastTheDeadZone", 3, WithAxis(7, -0.21f), 2},
                      PadCase{"LeftStickYAtTheDeadZone", 3, WithAxis(7, 0.2f), -1},
                      PadCase{"DPadX", 1, WithAxis(0, 1.0f), 0},
                      // At rest a trigger reads 0, not the -1 some drivers give.
                      PadCase{"PadAtRest", 1, Pad{}, -1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PlatformPads, ButtonAHoldsThePointerAndAPadUnpluggedLetsGo) {
    auto scope = Scope();
    Pad held = WithButton(0);
    held.axes[6] = 0.5f;  // LeftStickX
    platform_->SetPad(4, held);
    Frame();
    EXPECT_EQ(roster_->PlayersList.size(), 1u) << "ButtonA 4 went down";
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetButton("ButtonA 4"));
    EXPECT_FLOAT_EQ(Input::GetAxis("LeftStickX 4"), 0.5f);
    EXPECT_EQ(Input::mousePosition().x, 160.0f);  // the middle of the screen
    EXPECT_EQ(Input::mousePosition().y, 240.0f);

    platform_->SetPad(4, Pad{});  // unplugged: reported at rest
    Frame();
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetButton("ButtonA 4"));
    EXPECT_EQ(Input::GetAxis("LeftStickX 4"), 0.0f);

    // The mouse and a pad hold it together: it lasts while either does.
    platform_->Press({10, 10});
    platform_->SetPad(4, WithButton(0));
    Frame();
    platform_->Release({10, 10});
    Frame();
    EXPECT_TRUE(Input::GetMouseButton(0));
    platform_->SetPad(4, Pad{});
    Frame();
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// A window that lost the focus: the game pauses in view (PAUSED shows), its
// sound suspended, until a press that is not the game's; minimised, no
// frames run at all. A pad button resumes as a key does.
TEST_F(PlatformPads, LosingTheFocusHoldsTheGameWithItsSoundUntilAPress) {
    auto scope = Scope();
    engine::GameObject* sign = runner_->engine().world().CreateObject("Pause");
    sign->AddComponent<PauseSign>();
    engine::GameObject* text = runner_->engine().world().CreateObject("PAUSED", sign->transform());
    auto* audio = runner_->engine().GetModule<engine::AudioModule>();
    ASSERT_NE(audio, nullptr);

    platform_->Press({10, 10});
    Frame();
    ASSERT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(text->activeSelf());

    platform_->LoseFocus();
    Frame();
    EXPECT_TRUE(runner_->held());
    EXPECT_FALSE(Input::GetMouseButton(0)) << "what was held is let go";
    const double before = engine::Time::time();
    platform_->SetPad(1, WithButton(1));  // B: resumes, and only that
    Frame();
    EXPECT_FALSE(runner_->held());
    EXPECT_FALSE(audio->suspended());
    EXPECT_TRUE(roster_->PlayersList.empty()) << "the button that resumes is not the game's";

    platform_->LoseFocus();
    Frame();
    const double paused = engine::Time::time();
    Frame();
    EXPECT_EQ(engine::Time::time(), paused) << "no game time passes";
    EXPECT_TRUE(text->activeSelf()) << "PAUSED shows";
    EXPECT_TRUE(audio->suspended());
    const long long frames = runner_->framesRun();
    platform_->Hide(true);  // minimised while paused
    Frame();
    Frame();
    EXPECT_EQ(runner_->framesRun(), frames) << "out of sight: no frames";
    platform_->Hide(false);
    Frame();
    EXPECT_TRUE(runner_->held()) << "back, and still waiting for a press";
    EXPECT_TRUE(audio->suspended());

    platform_->Press({20, 20});
    Frame();
    EXPECT_FALSE(runner_->held());
    EXPECT_FALSE(Input::GetMouseButton(0)) << "the press that resumes is not the game's";
    EXPECT_FALSE(audio->suspended());
    Frame();
    EXPECT_GT(engine::Time::time(), before);
    EXPECT_FALSE(text->activeSelf());
}

}  // namespace
