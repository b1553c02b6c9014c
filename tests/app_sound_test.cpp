// The game's executable with sound: a headless run recorded through OpenAL
// Soft's wave writer hears the crush at the frame of the crush and nothing
// while muted, a machine without a sound device gets one line about it, and
// the sound module changes nothing in how the game plays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;
constexpr double kFrame = 1.0 / 60;

using test_support::ReadAll;

class AppSound : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("crush-sound-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "prefs");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Runs the game; `env` goes before the command ("NAME=value ...").
    int Crush(const std::string& env, const std::string& args) {
        std::string cmd = env + " '" CRUSH_BINARY_DIR "/app/crush' " + args + " > '" + (dir_ / "out.txt").string() +
                          "' 2>&1";
        return std::system(cmd.c_str());
    }
    // A sound configuration that sends the output to a mono 16-bit WAV file.
    std::string RecordingEnv() {
        fs::path conf = dir_ / "alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers=wave\nfrequency=" << kRate
                            << "\nperiod_size=256\nchannels=mono\nsample-type=int16\n[wave]\nfile="
                            << (dir_ / "rec.wav").string() << "\n";
        return "ALSOFT_CONF='" + conf.string() + "'";
    }
    // Samples of the recording (its first channel); empty when there is none.
    std::vector<int16_t> Recording() {
        std::string w = ReadAll(dir_ / "rec.wav");
        if (w.size() < 12 || w.compare(0, 4, "RIFF") || w.compare(8, 4, "WAVE")) return {};
        int channels = 1;
        size_t at = 12;
        while (at + 8 <= w.size()) {
            std::string id = w.substr(at, 4);
            uint32_t size;
            std::memcpy(&size, w.data() + at + 4, 4);
            if (id == "fmt ") {
                uint16_t ch, bits;
                std::memcpy(&ch, w.data() + at + 10, 2);
                std::memcpy(&bits, w.data() + at + 22, 2);
                channels = ch;
                EXPECT_EQ(bits, 16);
            } else if (id == "data") {
                // A writer cut short leaves the size unset: read to the end.
                size_t end = std::min(w.size(), at + 8 + static_cast<size_t>(size));
                if (size == 0 || size == 0xFFFFFFFFu) end = w.size();
                std::vector<int16_t> out;
                for (size_t p = at + 8; p + 2 * channels <= end; p += 2 * channels) {
                    int16_t s;
                    std::memcpy(&s, w.data() + p, 2);
                    out.push_back(s);
                }
                return out;
            }
            at += 8 + size + (size & 1);
        }
        return {};
    }
    // Frames at which the log says `clip` started.
    std::vector<int> Started(const std::string& clip) {
        std::string log = ReadAll(dir_ / "log.txt");
        std::regex re("sound: sounds/" + clip + "\\.ogg at frame ([0-9]+)");
        std::vector<int> frames;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it)
            frames.push_back(std::stoi((*it)[1]));
        return frames;
    }
    fs::path dir_;
};

// Mean square of the samples in [from, from + n).
double Energy(const std::vector<int16_t>& s, long from, long n) {
    double e = 0;
    long count = 0;
    for (long i = std::max(0L, from); i < from + n && i < static_cast<long>(s.size()); ++i, ++count)
        e += static_cast<double>(s[static_cast<size_t>(i)]) * s[static_cast<size_t>(i)];
    return count ? e / count : 0;
}

// The sample near `expected` (within `span`) where the sound grows the most:
// the onset of a new sound over what was playing.
long Onset(const std::vector<int16_t>& s, long expected, long span, double* rise) {
    const long step = kRate / 1000, window = kRate / 50;
    long best = -1;
    *rise = 0;
    for (long at = expected - span; at <= expected + span; at += step) {
        double r = Energy(s, at, window) / (Energy(s, at - window, window) + 1e4);
        if (r > *rise) {
            *rise = r;
            best = at;
        }
    }
    return best;
}

TEST_F(AppSound, RecordingHearsTheCrushAtItsFrameAndNothingAfterTheSoundButton) {
    // Hold from frame 30: the first plate's good item is crushed a second
    // later. Then a tap on the HUD's sound button (top right, left of the
    // hearts) mutes everything that follows.
    std::ofstream(dir_ / "input.txt") << "30 press 540 900\n95 release\n100 press 700 1830\n102 release\n";
    int rc = Crush(RecordingEnv(), "--headless --frames 150 --input '" + (dir_ / "input.txt").string() + "' --prefs '" +
                                       (dir_ / "prefs").string() + "' --log '" + (dir_ / "log.txt").string() + "'");
    ASSERT_EQ(rc, 0) << ReadAll(dir_ / "out.txt");
    std::vector<int16_t> rec = Recording();
    if (rec.empty()) GTEST_SKIP() << "no OpenAL Soft wave writer here: " << ReadAll(dir_ / "out.txt");
    EXPECT_GE(rec.size(), static_cast<size_t>(2.4 * kRate));

    std::vector<int> crushes = Started("crush_good");
    ASSERT_FALSE(crushes.empty()) << ReadAll(dir_ / "log.txt");
    const long expected = std::lround(crushes[0] * kFrame * kRate);
    double rise = 0;
    long onset = Onset(rec, expected, std::lround(6 * kFrame * kRate), &rise);
    EXPECT_GT(rise, 4) << "no clear onset near frame " << crushes[0];
    EXPECT_LE(std::abs(onset - expected), std::lround(2 * kFrame * kRate))
        << "the crush of frame " << crushes[0] << " sounds at frame " << onset / (kFrame * kRate);
    // The music plays under it until the tap (here between the sitting down
    // and the crush; a slow build may still be loading the scene at first).
    EXPECT_GT(Energy(rec, std::lround(1.05 * kRate), kRate / 5), 1e4);
    int after = 0;
    for (size_t i = static_cast<size_t>(105 * kFrame * kRate); i < rec.size(); ++i)
        after = std::max(after, std::abs(static_cast<int>(rec[i])));
    EXPECT_LE(after, 1) << "sound after the mute";
    EXPECT_NE(ReadAll(dir_ / "prefs/prefs.json").find(R"("soundMuted":"1")"), std::string::npos);
}

// Tapping as fast as a thumb can (a sit and a stand every six frames, each
// with its sound, over the music) never drives the output to full scale, and
// the music heard alone is within 12 dB of the taps' loudness over it.
TEST_F(AppSound, RapidTapsStayUnderFullScaleWithTheMusicNearTheirLevel) {
    std::ofstream input(dir_ / "input.txt");
    constexpr int kFirstTap = 60, kLastTap = 180;
    for (int f = kFirstTap; f <= kLastTap; f += 6) input << f << " press 540 900\n" << f + 3 << " release\n";
    input.close();
    int rc = Crush(RecordingEnv(), "--headless --frames 200 --input '" + (dir_ / "input.txt").string() + "' --prefs '" +
                                       (dir_ / "prefs").string() + "' --log '" + (dir_ / "log.txt").string() + "'");
    ASSERT_EQ(rc, 0) << ReadAll(dir_ / "out.txt");
    std::vector<int16_t> rec = Recording();
    if (rec.empty()) GTEST_SKIP() << "no OpenAL Soft wave writer here: " << ReadAll(dir_ / "out.txt");
    ASSERT_GE(rec.size(), static_cast<size_t>(kLastTap * kFrame * kRate));
    EXPECT_GE(Started("sit_down").size(), 18u);
    long full = std::count_if(rec.begin(), rec.end(), [](int16_t s) { return s >= 32767 || s <= -32767; });
    EXPECT_EQ(full, 0) << "samples at full scale";
    // The music alone: after the scene is up, before the first tap.
    double music = Energy(rec, std::lround(0.55 * kRate), std::lround(0.4 * kRate));
    double taps = Energy(rec, std::lround((kFirstTap + 12) * kFrame * kRate),
                         std::lround((kLastTap - kFirstTap - 12) * kFrame * kRate));
    ASSERT_GT(music, 0);
    double apartDb = 10 * std::log10(taps / music);
    EXPECT_LE(std::abs(apartDb), 12) << "taps " << 10 * std::log10(taps / (32768.0 * 32768.0)) << " dBFS, music "
                                     << 10 * std::log10(music / (32768.0 * 32768.0)) << " dBFS";
}

TEST_F(AppSound, MutedRecordingIsSilent) {
    std::ofstream(dir_ / "prefs/prefs.json") << R"({"soundMuted":"1"})";
    std::ofstream(dir_ / "input.txt") << "30 press 540 900\n";
    int rc = Crush(RecordingEnv(), "--headless --frames 100 --input '" + (dir_ / "input.txt").string() +
                                       "' --prefs '" + (dir_ / "prefs").string() + "' --log '" +
                                       (dir_ / "log.txt").string() + "'");
    ASSERT_EQ(rc, 0) << ReadAll(dir_ / "out.txt");
    std::vector<int16_t> rec = Recording();
    if (rec.empty()) GTEST_SKIP() << "no OpenAL Soft wave writer here: " << ReadAll(dir_ / "out.txt");
    EXPECT_FALSE(Started("sit_down").empty());
    int peak = 0;
    for (int16_t s : rec) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(peak, 1);
}

// Whatever the sound library and the system's sound layer print while they
// look for a device, a run without one says so in one line, with the reason.
TEST_F(AppSound, NoSoundDeviceIsOneLine) {
    fs::path conf = dir_ / "alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers=alsa\n[alsa]\ndevice=crush_no_such_device\n";
    int rc = Crush("ALSOFT_CONF='" + conf.string() + "'",
                   "--headless --frames 3 --prefs '" + (dir_ / "prefs").string() + "'");
    std::string out = ReadAll(dir_ / "out.txt");
    ASSERT_EQ(rc, 0) << out;
    std::istringstream lines(out);
    std::vector<std::string> sound;
    for (std::string l; std::getline(lines, l);) {
        EXPECT_EQ(l.find("ALSA lib"), std::string::npos) << out;
        EXPECT_EQ(l.find("AL lib"), std::string::npos) << out;
        if (l.find("sound") != std::string::npos) sound.push_back(l);
    }
    ASSERT_EQ(sound.size(), 1u) << out;
    EXPECT_EQ(sound[0].rfind("[warning] sound is off: no sound device (", 0), 0u) << out;
}

TEST_F(AppSound, AutoplayDumpIsTheSameWithAndWithoutTheSoundModule) {
    std::string run = "--headless --autoplay --levels 2 --seed 7 --dt 0.02 --dump ";
    for (const char* side : {"with", "without"}) {
        fs::create_directories(dir_ / side);
        std::string env = std::string(side) == "with" ? "ALSOFT_CONF= CRUSH_NO_AUDIO=" : "ALSOFT_CONF= CRUSH_NO_AUDIO=1";
        int rc = Crush(env, run + "'" + (dir_ / side / "dump.json").string() + "' --prefs '" +
                                (dir_ / side).string() + "'");
        ASSERT_EQ(rc, 0) << ReadAll(dir_ / "out.txt");
    }
    std::string with = ReadAll(dir_ / "with/dump.json");
    EXPECT_NE(with.find("\"levels\""), std::string::npos);
    EXPECT_EQ(with, ReadAll(dir_ / "without/dump.json"));
}

}  // namespace
