// The sound module without a device: clips, voices and their clocks, ducking,
// mute and its stored preference, and the scene source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene_loader.h"
#include "support/engine_fixture.h"

namespace {

using engine::AudioClip;
using engine::AudioModule;
using engine::AudioSource;

// Binary mode keeps the bytes exactly as stored. A file that can't be opened gives an empty vector
// and no error, so a caller that needs a clear failure has to check for that itself.
std::vector<unsigned char> ReadSourceFile(const std::string& path) {
    std::ifstream in(std::string(CRUSH_SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts a sound module into the fixture's engine before each test. Tests start voices through
// `audio`, move time on with Frames (1/60 s a frame unless a step is given), then read the
// module's state and its played() log.
class AudioTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, since the module is installed into the engine it
        // prepares.
        EngineTest::SetUp();
        audio = AudioModule::Install(eng());
    }
    // A silent mono clip of `seconds` at 1000 frames a second.
    AudioClip* Clip(float seconds, const std::string& path = "") {
        auto c = std::make_unique<AudioClip>();
        c->sampleRate = 1000;
        // At 1000 frames a second a length reads straight off the sample count: 0.1 s is 100
        // samples. Their values don't matter to tests about timing.
        c->samples.assign(static_cast<size_t>(seconds * 1000), 0);
        AudioClip* p = c.get();
        // The asset store takes over the clip, so the raw pointer is taken before the move and is
        // good only while the store keeps it. Unnamed clips are numbered ("clips/0", "clips/1"),
        // which stops one from replacing another.
        engine::Assets::Add(path.empty() ? "clips/" + std::to_string(clips_++) : path, std::move(c));
        return p;
    }
    AudioModule* audio = nullptr;

private:
    int clips_ = 0;
};

TEST_F(AudioTest, DecodesOggFilesThroughTheAssetLayer) {
    std::vector<unsigned char> ogg = ReadSourceFile("assets/sounds/tap.ogg");
    ASSERT_FALSE(ogg.empty());
    std::filesystem::create_directories(dir_ / "sounds");
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before Load reads it.
    std::ofstream(dir_ / "sounds/tap.ogg", std::ios::binary).write(reinterpret_cast<const char*>(ogg.data()),
                                                                     static_cast<std::streamsize>(ogg.size()));
    auto* clip = engine::Assets::Load<AudioClip>("sounds/tap.ogg");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_NEAR(clip->length(), 0.06f, 0.002f);
    EXPECT_NEAR(clip->peak, 0.35f, 0.03f);  // the tap is made to peak at -10 dB of full scale
    EXPECT_EQ(clip->assetPath, "sounds/tap.ogg");
}

TEST_F(AudioTest, UnusableOggDataIsALoadErrorNamingTheFile) {
    std::vector<unsigned char> good = ReadSourceFile("assets/sounds/tap.ogg");
    // The comment packet's lengths, which the decoder trusts: the vendor
    // text's, then the number of comments.
    const unsigned char tag[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    // A Vorbis comment packet opens with the byte 3 and "vorbis", seven bytes in all, so this is
    // the offset of the vendor text's length. With no such packet the search returns the end, and
    // the assertion below stops the test before any byte is indexed.
    const size_t comments = static_cast<size_t>(std::search(good.begin(), good.end(), tag, tag + 7) - good.begin()) + 7;
    ASSERT_LT(comments + 4, good.size());
    // Returns a copy with four bytes replaced, lowest byte first as Vorbis stores its lengths:
    // 0x7ffffff0 is written as f0 ff ff 7f. `good` stays intact for the other cases.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<unsigned char> b = good;
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
        return b;
    };
    // Reads the low two bytes of the vendor length, enough for a text under 64 KiB. The number of
    // comments follows that text, at comments + 4 + vendor.
    const size_t vendor = good[comments] | size_t(good[comments + 1]) << 8;
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "empty file"},
        {"not ogg", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not an OGG Vorbis stream"},
        {"cut short", std::vector<unsigned char>(good.begin(), good.begin() + 60), "not an OGG Vorbis stream"},
        {"vendor text of 4 GiB", patched(comments, 0xffffffffu), "a malformed comment header"},
        {"vendor text past the packet", patched(comments, 0x7ffffff0u), "a malformed comment header"},
        {"two billion comments", patched(comments + 4 + vendor, 0x7fffffffu), "a malformed comment header"},
    };
    // Open may put off decoding the samples, but it must turn down bad data just as Decode does,
    // so each case goes through both.
    for (const Case& c : cases)
        for (bool open : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (open ? ", opened" : ", decoded"));
            try {
                if (open) AudioClip::Open(c.bytes, "sounds/bad.ogg");
                else AudioClip::Decode(c.bytes, "sounds/bad.ogg");
                ADD_FAILURE() << "read";
            } catch (const engine::LoadError& e) {
                // rfind from position 0 can match only at the very start, which makes this a
                // prefix check: the message has to begin with the file's name.
                EXPECT_EQ(std::string(e.what()).rfind("sounds/bad.ogg: ", 0), 0u) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
        }
}

// Every shipped sound names its peak, so a run that hears nothing keeps its
// bytes: opened, it says what a voice needs (length, channels, rate, peak)
// as decoding would, and decodes to the same samples once a device asks.
// The peak it names is its samples' own.
TEST_F(AudioTest, ShippedSoundsOpenWithoutDecodingAndDecodeAlikeLater) {
    int sounds = 0;
    // Each entry of the folder is taken for a sound, so a file of another kind put there would
    // fail this test.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(CRUSH_SOURCE_DIR) + "/assets/sounds")) {
        const std::string path = "sounds/" + entry.path().filename().string();
        SCOPED_TRACE(path);
        ++sounds;
        const std::vector<unsigned char> bytes = ReadSourceFile("assets/" + path);
        const std::unique_ptr<AudioClip> decoded = AudioClip::Decode(bytes, path);
        std::unique_ptr<AudioClip> opened = AudioClip::Open(bytes, path);
        ASSERT_TRUE(opened->waiting());
        EXPECT_TRUE(opened->samples.empty());
        EXPECT_EQ(opened->frames(), decoded->frames());
        EXPECT_EQ(opened->channels, decoded->channels);
        EXPECT_EQ(opened->sampleRate, decoded->sampleRate);
        // Compared exactly, not nearly: the peak written in the file needs enough digits to read
        // back as the same float.
        EXPECT_EQ(opened->peak, decoded->peak);
        int largest = 0;
        for (int16_t s : decoded->samples) largest = std::max(largest, std::abs(static_cast<int>(s)));
        // Dividing by 32768 maps the lowest 16-bit sample, -32768, to a peak of exactly 1, while
        // 32767 lands just below it.
        EXPECT_EQ(decoded->peak, static_cast<float>(largest) / 32768.0f);
        opened->assetPath = path;
        opened->DecodeSamples();
        EXPECT_FALSE(opened->waiting());
        EXPECT_EQ(opened->samples, decoded->samples);
        EXPECT_EQ(opened->frames(), decoded->frames());
    }
    // An empty folder would otherwise pass without checking anything.
    EXPECT_GT(sounds, 0);
}

// A sound that names no peak is decoded as it opens: its peak is the samples'.
TEST_F(AudioTest, ASoundThatNamesNoPeakIsDecodedAtOnce) {
    std::vector<unsigned char> bytes = ReadSourceFile("assets/sounds/tap.ogg");
    const std::string key = "REPLAYGAIN_TRACK_PEAK=";
    auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
    ASSERT_NE(at, bytes.end());
    // Taken while the comment is still intact, to compare with the peak worked out from the
    // samples below.
    const float named = AudioClip::Decode(bytes, "sounds/tap.ogg")->peak;
    *at = 'X';  // another comment of the same length
    // Replacing one letter hides the key but leaves the lengths in the comment header true. The
    // checksum of the Ogg page isn't redone, so the test counts on the reader accepting the page
    // as it is.
    std::unique_ptr<AudioClip> clip = AudioClip::Open(bytes, "sounds/tap.ogg");
    EXPECT_FALSE(clip->waiting());
    EXPECT_FALSE(clip->samples.empty());
    EXPECT_EQ(clip->peak, named);
}

// A sound is decoded whole at load: one past the length limit is refused
// (it stops decoding there), one just within it plays.
TEST_F(AudioTest, SoundsPastTheLengthLimitAreRefused) {
    // The shell returns 0 only when both tools are found; without them the test is skipped, not
    // failed.
    if (std::system("command -v sox > /dev/null 2>&1 && command -v oggenc > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs sox and oggenc";
    for (int seconds : {engine::kSoundSecondsLimit - 1, engine::kSoundSecondsLimit + 1}) {
        SCOPED_TRACE(seconds);
        const std::string wav = (dir_ / "long.wav").string(), ogg = (dir_ / "long.ogg").string();
        // With no input file, sox's trim yields that many seconds of silence. A low rate and one
        // channel keep the long file cheap to make and encode.
        const std::string make = "sox -n -r 8000 -c 1 -b 16 -e signed '" + wav + "' trim 0 " + std::to_string(seconds) +
                                 " && oggenc -Q -q 0 '" + wav + "' -o '" + ogg + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        std::ifstream in(ogg, std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (seconds < engine::kSoundSecondsLimit) {
            EXPECT_NEAR(AudioClip::Decode(bytes, "sounds/long.ogg")->length(), static_cast<float>(seconds), 0.1f);
            continue;
        }
        try {
            AudioClip::Decode(bytes, "sounds/long.ogg");
            ADD_FAILURE() << "decoded";
        } catch (const engine::LoadError& e) {
            // The limit is spelled out in this text, so a change to kSoundSecondsLimit needs a
            // change here too.
            EXPECT_EQ(std::string(e.what()), "sounds/long.ogg: the sound is longer than 180 seconds");
        }
    }
}

TEST_F(AudioTest, OneShotsEndByTheirOwnClockAndLoopsUntilStopped) {
    AudioClip* shortClip = Clip(0.1f);
    uint32_t once = audio->PlayOneShot(shortClip);
    // The loop's clip lasts 0.05 s, so by the last check at 0.105 s it has come round twice and
    // must still count as playing.
    uint32_t loop = audio->Play(Clip(0.05f), 1, 1, true, false, nullptr);
    uint32_t fast = audio->PlayOneShot(shortClip, 1, 2);  // twice the speed: half as long
    EXPECT_EQ(audio->playingVoices(), 3);
    Frames(4, 0.015f);  // 0.06 s
    EXPECT_TRUE(audio->IsPlaying(once));
    EXPECT_FALSE(audio->IsPlaying(fast));
    Frames(3, 0.015f);  // 0.105 s
    EXPECT_FALSE(audio->IsPlaying(once));
    EXPECT_TRUE(audio->IsPlaying(loop));
    audio->Stop(loop);
    EXPECT_EQ(audio->playingVoices(), 0);
    // A null clip gives voice 0 and leaves no trace in the log, which is why three entries are
    // expected below, not four.
    EXPECT_EQ(audio->PlayOneShot(nullptr), 0u);
    ASSERT_EQ(audio->played().size(), 3u);
    // The log keeps its entries after the voices end, in the order they were started: index 2 is
    // the double-speed one.
    EXPECT_EQ(audio->played()[0].frame, 0);
    EXPECT_FLOAT_EQ(audio->played()[2].pitch, 2);
}

TEST_F(AudioTest, AVoiceOutlivesItsClip) {
    // Held here and not in the asset store, so that the test can destroy it while its voice plays.
    // Its 50 samples last 0.05 s: the voice is alive at 0.04 s and over at 0.08 s, timed without
    // the clip.
    auto clip = std::make_unique<AudioClip>();
    clip->sampleRate = 1000;
    clip->samples.assign(50, 0);
    uint32_t v = audio->PlayOneShot(clip.get());
    clip.reset();  // the asset cache cleared under a playing sound
    Frames(2, 0.02f);
    EXPECT_TRUE(audio->IsPlaying(v));
    Frames(2, 0.02f);
    EXPECT_FALSE(audio->IsPlaying(v));
}

TEST_F(AudioTest, VoicesKeepTimeWhileTheGameIsPaused) {
    uint32_t once = audio->PlayOneShot(Clip(0.1f));
    ASSERT_TRUE(audio->IsPlaying(once));
    // With the time scale at 0 game time stands still, yet ten steps of 0.02 s still use up the
    // 0.1 s clip: voices count unscaled time.
    engine::Time::SetTimeScale(0);
    Frames(10, 0.02f);
    EXPECT_FALSE(audio->IsPlaying(once));
    engine::Time::SetTimeScale(1);
}

TEST_F(AudioTest, MusicDucksUnderEffectsAndComesBack) {
    audio->Play(Clip(1), 1, 1, true, /*ducked=*/true, nullptr);
    Frames(5);
    EXPECT_FLOAT_EQ(audio->duckFactor(), 1);  // music alone is not ducked
    audio->PlayOneShot(Clip(0.3f));
    Frames(6);  // 0.1 s: past the attack
    EXPECT_FLOAT_EQ(audio->duckFactor(), audio->duckLevel);
    // 24 frames make 0.4 s, which is 0.1 s after the 0.3 s effect ended. The factor must be caught
    // on its way up here, so a much shorter release would break the test.
    Frames(18);  // the effect has ended; half-way back up
    EXPECT_GT(audio->duckFactor(), audio->duckLevel);
    EXPECT_LT(audio->duckFactor(), 1);
    Frames(60);
    EXPECT_FLOAT_EQ(audio->duckFactor(), 1);
}

// Voices whose peaks would add up past the ceiling are all turned down
// together, just enough, and come back up when the pile-up is over; muted
// voices weigh nothing.
TEST_F(AudioTest, PiledUpVoicesAreTurnedDownToTheMixCeiling) {
    // The peak is set by hand because the samples are all zero: the mix is judged by peak times
    // gain, not by reading samples.
    auto loud = [&](float seconds, float peak) {
        AudioClip* c = Clip(seconds);
        c->peak = peak;
        return c;
    };
    audio->Play(loud(1, 0.5f), 0.8f, 1, true, /*ducked=*/false, nullptr);  // 0.4 at its gain
    EXPECT_FLOAT_EQ(audio->mixScale(), 1);
    audio->PlayOneShot(loud(0.2f, 0.4f));  // 0.8 in all: still under 0.89
    EXPECT_FLOAT_EQ(audio->mixScale(), 1);
    audio->PlayOneShot(loud(0.1f, 0.6f));  // 1.4
    // 0.4 + 0.4 + 0.6 is 1.4, so with the ceiling at 0.89 every voice is scaled by about 0.64. It
    // holds at once, with no frame in between.
    EXPECT_FLOAT_EQ(audio->mixScale(), audio->mixCeiling / 1.4f);
    Frames(9);  // 0.15 s: the short one has ended
    EXPECT_FLOAT_EQ(audio->mixScale(), 1);
    // The 0.2 s voice is still playing at 0.15 s, so the sum is 0.4 + 0.4 + 1.0.
    audio->PlayOneShot(loud(0.1f, 1.0f));  // 1.8
    EXPECT_FLOAT_EQ(audio->mixScale(), audio->mixCeiling / 1.8f);
    audio->SetMuted(true);
    EXPECT_FLOAT_EQ(audio->mixScale(), 1);
    audio->SetMuted(false);
    // Half a second on, both one-shots are over and the loop's 0.4 is all that remains.
    Frames(30);
    EXPECT_FLOAT_EQ(audio->mixScale(), 1);
}

TEST_F(AudioTest, PitchSpreadIsBoundedVariedAndLeavesTheGameRandomAlone) {
    // Seeding twice gives the value the game would draw next. Had the pitch spread drawn from
    // engine::Random, the value read at the end would differ.
    engine::Random::Seed(5);
    float expected = engine::Random::Value();
    engine::Random::Seed(5);
    AudioClip* c = Clip(0.01f);
    float lo = 2, hi = 0;
    // The last argument is the spread: pitches fall within 1 ± 0.08. The range is at most 0.16
    // wide, so more than 0.1 between the extremes shows that they really vary.
    for (int i = 0; i < 200; ++i) audio->PlayOneShot(c, 1, 1, 0.08f);
    for (const auto& p : audio->played()) {
        lo = std::min(lo, p.pitch);
        hi = std::max(hi, p.pitch);
    }
    EXPECT_GE(lo, 0.92f);
    EXPECT_LE(hi, 1.08f);
    EXPECT_GT(hi - lo, 0.1f);
    EXPECT_EQ(engine::Random::Value(), expected);
}

TEST_F(AudioTest, MuteIsStoredUnderItsOwnKeyAndReadBack) {
    engine::Prefs::SetString("saveKey", R"({"ConveyorGame":true,"Level":4})");
    audio->SetMuted(true);
    EXPECT_EQ(engine::Prefs::GetString(AudioModule::kMutedKey), "1");
    EXPECT_EQ(engine::Prefs::GetString("saveKey"), R"({"ConveyorGame":true,"Level":4})");
    audio->PlayOneShot(Clip(0.1f));
    // A muted sound is still logged as played, only marked as not audible.
    EXPECT_FALSE(audio->played().back().audible);

    // A module reads the stored mute as it is constructed, so a second one on the same engine
    // stands in for a restart.
    AudioModule next(eng());  // the next run
    EXPECT_TRUE(next.muted());
    audio->SetMuted(false);
    AudioModule after(eng());
    EXPECT_FALSE(after.muted());

    // A damaged entry leaves the sound on rather than silencing it for good.
    for (const char* stored : {"", "yes", "2", "true"}) {
        engine::Prefs::SetString(AudioModule::kMutedKey, stored);
        AudioModule m(eng());
        // Only the exact text "1" means muted.
        EXPECT_FALSE(m.muted()) << stored;
    }
}

TEST_F(AudioTest, SourcePlaysOnAwakeAndStopsItsLoopWhenItGoesButNotItsOneShots) {
    Clip(2, "sounds/music.ogg");
    AudioClip* pop = Clip(0.5f, "sounds/pop.ogg");
    WriteAsset("scenes/s.json", R"({"objects":[{"name":"Music","components":[
        {"class":"AudioSource","clip":"sounds/music.ogg","loop":true,"playOnAwake":true,"ducked":true,"volume":0.4}]}]})");
    // The clips were added under the very paths the scene names, so no sound file has to exist for
    // it to load.
    engine::SceneLoader::LoadScene(world(), "scenes/s.json");
    Frames(1);
    auto* src = world().Find("Music")->GetComponent<AudioSource>();
    ASSERT_NE(src, nullptr);
    EXPECT_TRUE(src->isPlaying());
    ASSERT_EQ(audio->played().size(), 1u);
    EXPECT_EQ(audio->played()[0].clip, "sounds/music.ogg");
    EXPECT_TRUE(audio->played()[0].loop);
    EXPECT_FLOAT_EQ(audio->played()[0].gain, 0.4f);

    // A one-shot isn't tied to the source that started it: switching the object off, and later
    // destroying it, ends the loop but lets this 0.5 s sound run on.
    src->PlayOneShot(pop);
    src->gameObject()->SetActive(false);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(audio->playingVoices(), 1);  // the one-shot
    src->gameObject()->SetActive(true);
    src->Play();
    engine::Destroy(src->gameObject());
    // Destruction is checked after a frame has run, and the pop is still far from its end by then.
    Frames(1);
    EXPECT_EQ(audio->playingVoices(), 1);
}

// Played, asked and stopped through the module of its own scene, whichever
// engine is current.
TEST_F(AudioTest, ASourceUsesItsOwnEnginesModule) {
    auto* src = world().CreateObject("Speaker")->AddComponent<AudioSource>();
    src->clip = Clip(0.5f);
    engine::Engine other;
    // A second engine with its own module; its log must stay empty whatever the source does.
    AudioModule* elsewhere = AudioModule::Install(other);
    src->Play();
    EXPECT_EQ(audio->played().size(), 1u);
    EXPECT_TRUE(elsewhere->played().empty());
    EXPECT_TRUE(src->isPlaying());
    src->Stop();
    EXPECT_EQ(audio->playingVoices(), 0);
}

// Needs no engine, since both switches are static functions that read the environment. A null in a
// case means the variable is unset, which is kept apart from set but empty.
TEST(AudioDevice, EnvironmentSwitches) {
    struct Case {
        const char* noAudio;
        const char* conf;
        bool disabled, recording;
    } cases[] = {
        {"1", nullptr, true, false},
        {"0", nullptr, false, false},
        {"", "", false, false},
        {nullptr, "/tmp/rec.conf", false, true},
    };
    // What the run was started with (CI may silence it) comes back afterwards.
    struct KeptVariable {
        const char* name;
        std::optional<std::string> value;
        explicit KeptVariable(const char* n) : name(n) {
            // Copied into a string, because the pointer from getenv may not survive the setenv
            // calls below. The optional stays empty for a variable that was unset.
            if (const char* v = std::getenv(n)) value = v;
        }
        // Runs on leaving the test, and puts a variable that was unset back to unset, not to an
        // empty text.
        ~KeptVariable() { value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name); }
    } keptNoAudio("CRUSH_NO_AUDIO"), keptConf("ALSOFT_CONF");
    for (const Case& c : cases) {
        c.noAudio ? ::setenv("CRUSH_NO_AUDIO", c.noAudio, 1) : ::unsetenv("CRUSH_NO_AUDIO");
        c.conf ? ::setenv("ALSOFT_CONF", c.conf, 1) : ::unsetenv("ALSOFT_CONF");
        // A null pointer must not be streamed as text, so an unset variable is printed by a word.
        EXPECT_EQ(AudioModule::Disabled(), c.disabled) << (c.noAudio ? c.noAudio : "(unset)");
        EXPECT_EQ(AudioModule::RecordingRequested(), c.recording) << (c.conf ? c.conf : "(unset)");
    }
}

}  // namespace
