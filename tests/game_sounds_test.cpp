// The gameplay's sound cues: each moment of play sounds its clip in the frame
// it happens, and a scene without cues plays the same game in silence.
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_module.h"
#include "engine/core/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/destructible.h"
#include "support/game_fixture.h"

using namespace engine;
using Brastel::EGamestate;
using testing_support::GameTest;

namespace {

// Each name does double duty: it is the GameSounds field that gets filled and, after "sounds/",
// the asset key of its clip.
const char* const kCues[] = {"SitDown", "StandUp", "GoodCrush", "BombCrush", "LifeLost",
                             "Spikes",  "LevelWon", "LevelLost", "Tap"};

// Start must run first in each test that uses Heard or Crush: it loads the scene and sets audio,
// which Heard reads without a check.
class GameSoundsTest : public GameTest {
protected:
    void Start(bool withCues = true) {
        std::string fields;
        for (const char* cue : kCues) {
            auto clip = std::make_unique<AudioClip>();
            // 200 zero samples at 1000 Hz make 0.2 s of silence; the tests read the module's
            // record of what was played, not the sound itself.
            clip->sampleRate = 1000;
            clip->samples.assign(200, 0);
            Assets::Add(std::string("sounds/") + cue, std::move(clip));
            // The leading comma lets each field follow the "class" entry directly, giving
            // ,"SitDown":"sounds/SitDown" and so on.
            fields += std::string(",\"") + cue + "\":\"sounds/" + cue + "\"";
        }
        std::string scene = GameScene();
        if (withCues) {
            std::string sounds = R"({"name":"Sounds","components":[{"class":"GameSounds")" + fields + R"(}]},
              {"name":"Again","components":[{"class":"Button"}]},)";
            // The inserted text ends in a comma, so the object list stays valid JSON in front of
            // Plate0. Were Plate0 renamed in the scene, find would return npos and insert would
            // throw.
            scene.insert(scene.find(R"({"name":"Plate0")"), sounds);
        }
        Load(scene);
        Frames(1, 0.1f);
        audio = eng().GetModule<AudioModule>();
        ASSERT_NE(audio, nullptr);
        // Drops whatever the opening frame played, so that indexes into played() count from the
        // test's own actions.
        audio->ClearRecord();
    }
    // The cues that started in the last frame, in order.
    std::vector<std::string> Heard() {
        std::vector<std::string> out;
        // Frames are numbered from 0, so the last one run is framesRun() - 1. After several frames
        // at once, cues from the earlier ones are left out. The name is what follows the slash:
        // "sounds/Tap" gives "Tap".
        for (const PlayedSound& p : audio->played())
            if (p.frame == eng().framesRun() - 1) out.push_back(p.clip.substr(p.clip.find('/') + 1));
        return out;
    }
    // Reports the touch directly to the controls with no durability left, so one frame is enough
    // to crush the item. Kind 0 is the bomb; kinds 1 to 3 are good items.
    void Crush(int kind) {
        GameObject* g = Spawn(kind);
        g->GetComponent<Destructible>()->Durability = 0;
        System<PlayerControls>()->Touched(g->transform());
        Frames(1, 0.1f);
    }
    using Cues = std::vector<std::string>;
    AudioModule* audio = nullptr;
};

TEST_F(GameSoundsTest, EachMomentOfPlaySoundsItsCueInItsFrame) {
    Start();
    Input::PointerDown({500, 500});
    Frames(1, 0.1f);
    EXPECT_EQ(Heard(), Cues{"SitDown"});
    Input::PointerUp({500, 500});
    Frames(1, 0.1f);
    EXPECT_EQ(Heard(), Cues{"StandUp"});

    Crush(1);
    EXPECT_EQ(Heard(), Cues{"GoodCrush"});
    Crush(0);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Heard(), (Cues{"BombCrush", "LifeLost"}));
    Crush(0);
    Crush(0);  // the last life: the level's end speaks for it, after a beat
    EXPECT_EQ(Heard(), Cues{"BombCrush"});
    // Three frames of 0.125 s make 0.375 s, still short of the half second; the fourth reaches 0.5
    // exactly, as 0.125 has no rounding error in binary.
    Frames(3, 0.125f);
    EXPECT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), EGamestate::Game);
    Frames(1, 0.125f);  // half a second after the loss
    EXPECT_EQ(Heard(), Cues{"LevelLost"});
    EXPECT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), EGamestate::Finish);

    Find("Again")->GetComponent<ui::Button>()->Click();
    // The click comes between frames, so the newest record is read instead of Heard, which filters
    // by frame.
    EXPECT_EQ(audio->played().back().clip, "sounds/Tap");
}

TEST_F(GameSoundsTest, SpikesSoundBeforeTheLostLevel) {
    Start();
    GameObject* spikes = world().CreateObject("Spikes");
    spikes->SetTag("UnDestructible");
    System<PlayerControls>()->Touched(spikes->transform());
    // 0.6 s in all, past the half-second wait with a frame to spare.
    Frames(6, 0.1f);  // the beat before the finish screen
    ASSERT_GE(audio->played().size(), 2u);
    EXPECT_EQ(audio->played()[0].clip, "sounds/Spikes");
    EXPECT_EQ(audio->played()[1].clip, "sounds/LevelLost");
}

TEST_F(GameSoundsTest, TwentyGoodCrushesVaryInPitchAndTheLastOneWins) {
    Start();
    // Kinds run 1, 2, 3, 1 and so on, never the bomb. At 0.05 progress a crush, the twentieth
    // reaches 1 and wins in the same frame.
    for (int i = 0; i < 20; ++i) Crush(1 + i % 3);
    EXPECT_EQ(Heard(), (Cues{"GoodCrush", "LevelWon"}));
    std::vector<float> pitches;
    for (const PlayedSound& p : audio->played())
        if (p.clip == "sounds/GoodCrush") pitches.push_back(p.pitch);
    ASSERT_EQ(pitches.size(), 20u);
    auto [lo, hi] = std::minmax_element(pitches.begin(), pitches.end());
    EXPECT_GE(*lo, 0.92f);
    EXPECT_LE(*hi, 1.08f);
    // Fails if the pitch is constant, which the two bounds alone would let through.
    EXPECT_GT(*hi - *lo, 0.02f);
}

TEST_F(GameSoundsTest, SoundButtonMutesAndShowsIt) {
    auto on = std::make_unique<Sprite>(), off = std::make_unique<Sprite>();
    // Taken before the move hands the sprites to Assets, to compare with what the image shows
    // later.
    Sprite* onIcon = on.get();
    Sprite* offIcon = off.get();
    Assets::Add("icons/on", std::move(on));
    Assets::Add("icons/off", std::move(off));
    WriteAsset("scenes/button.json", R"({"objects":[{"name":"SoundButton","components":[{"class":"Image"},
        {"class":"Button","onClick":[{"target":{"object":"SoundButton"},"component":"SoundToggle","method":"Toggle"}]},
        {"class":"SoundToggle","OnSprite":"icons/on","OffSprite":"icons/off"}]}]})");
    Prefs::SetString(AudioModule::kMutedKey, "1");  // muted in the last run
    eng().SetSceneList({"scenes/button.json"});
    eng().LoadSceneNow(0);
    audio = eng().GetModule<AudioModule>();
    auto* image = Find("SoundButton")->GetComponent<ui::Image>();
    auto* button = Find("SoundButton")->GetComponent<ui::Button>();
    EXPECT_TRUE(audio->muted());
    EXPECT_EQ(image->sprite.get(), offIcon);
    button->Click();
    EXPECT_FALSE(audio->muted());
    EXPECT_EQ(image->sprite.get(), onIcon);
    EXPECT_EQ(Prefs::GetString(AudioModule::kMutedKey), "0");
    button->Click();
    EXPECT_TRUE(audio->muted());
    EXPECT_EQ(image->sprite.get(), offIcon);
    // Toggling the sound must not bring a player save into being as a side effect.
    EXPECT_FALSE(Prefs::HasKey("saveKey"));
}

TEST_F(GameSoundsTest, WithoutCuesTheGameIsSilentAndTheSame) {
    // The clips are still registered; only the GameSounds object is absent, so the silence comes
    // from that.
    Start(false);
    Crush(1);
    Crush(0);
    EXPECT_TRUE(audio->played().empty());
    EXPECT_FLOAT_EQ(Game().progress, 0.05f);
    EXPECT_EQ(Game().Lives, 2);
}

}  // namespace
