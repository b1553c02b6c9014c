// Replays: a three-level run recorded by the executable replays equal, the
// same file with one input event changed diverges where it was changed and
// names what differs, and files that can't be used are refused with the
// line and the problem; --version names the build as the replay header does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/one_line.h"
#include "engine/host/replay.h"
#include "support/alloc_counter.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadAll;

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the executable is started on it.
void WriteAll(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// std::system returns a wait status, not an exit code, so it is unpacked here; a run ended by a
// signal gives -1, which matches no expected status. Output and errors both go to the log, and the
// callers put the quotes around paths in args.
int RunCrush(const std::string& args, const fs::path& log) {
    std::string cmd = std::string("'") + CRUSH_EXE + "' " + args + " > '" + log.string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The recording is made once for the whole suite and shared through the static members. Tests that
// need it check recordStatus_ first, and each writes its results under file names of its own,
// leaving run.replay as it was.
class ReplayRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("crush-replay-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        recordStatus_ = RunCrush("--headless --autoplay --levels 3 --seed 5 --prefs '" + (dir_ / "prefs").string() +
                                  "' --record '" + (dir_ / "run.replay").string() + "' --dump '" +
                                  (dir_ / "recorded.json").string() + "'",
                              dir_ / "record.log");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static fs::path dir_;
    static int recordStatus_;
};
fs::path ReplayRun::dir_;
// A value no finished run returns, so a setup that never got to the recording fails the status
// checks.
int ReplayRun::recordStatus_ = -1;

// A bug report quotes `crush --version`; the replay attached to it names the
// build that recorded it the same way.
TEST_F(ReplayRun, VersionPrintsTheBuildTheReplayHeaderNames) {
    ASSERT_EQ(recordStatus_, 0) << ReadAll(dir_ / "record.log");
    ASSERT_EQ(RunCrush("--version", dir_ / "version.txt"), 0) << ReadAll(dir_ / "version.txt");
    std::istringstream replay(ReadAll(dir_ / "run.replay"));
    std::string header;
    std::getline(replay, header);
    const std::string build = nlohmann::json::parse(header).at("build").get<std::string>();
    EXPECT_FALSE(build.empty());
    EXPECT_EQ(ReadAll(dir_ / "version.txt"), "crush " + build + "\n");
}

TEST_F(ReplayRun, ReplaysEqualAndEndsWhereTheRecordingDid) {
    ASSERT_EQ(recordStatus_, 0) << ReadAll(dir_ / "record.log");
    const std::string text = ReadAll(dir_ / "run.replay");
    ASSERT_NE(text.find("\"end\":"), std::string::npos);
    // Played from a store the recording does not share: the progress comes from the file.
    ASSERT_EQ(RunCrush("--replay '" + (dir_ / "run.replay").string() + "' --prefs '" + (dir_ / "other").string() +
                        "' --dump '" + (dir_ / "replayed.json").string() + "'",
                    dir_ / "replay.log"),
              0)
        << ReadAll(dir_ / "replay.log");
    EXPECT_NE(ReadAll(dir_ / "replay.log").find("checkpoints equal"), std::string::npos);
    // Both dumps are cut at the place where "levels" starts in the recorded one, so everything
    // before that point has to match and what follows is left out.
    const std::string recorded = ReadAll(dir_ / "recorded.json");
    EXPECT_NE(recorded.find("\"level\": 2"), std::string::npos) << recorded;
    // The dump holds the final records, the states and the frame count.
    EXPECT_EQ(ReadAll(dir_ / "replayed.json").substr(0, recorded.find("\"levels\"")),
              recorded.substr(0, recorded.find("\"levels\"")));
    // The replay was given this folder as its store but must not save progress there.
    EXPECT_FALSE(fs::exists(dir_ / "other" / "prefs.json"));
}

// A run shorter than the checkpoint interval still ends on a checkpoint, so
// its replay checks the state it ends on rather than passing on nothing.
TEST_F(ReplayRun, AShortRunEndsOnACheckpointThatItsReplayCompares) {
    const fs::path file = dir_ / "short.replay";
    ASSERT_EQ(RunCrush("--headless --autoplay --frames 90 --seed 5 --prefs '" + (dir_ / "short-prefs").string() +
                           "' --record '" + file.string() + "'",
                       dir_ / "short-record.log"),
              0)
        << ReadAll(dir_ / "short-record.log");
    const std::string text = ReadAll(file);
    ASSERT_NE(text.find("{\"check\":90,"), std::string::npos) << text.substr(text.size() > 400 ? text.size() - 400 : 0);
    ASSERT_EQ(RunCrush("--replay '" + file.string() + "' --prefs '" + (dir_ / "short-other").string() + "'",
                       dir_ / "short-replay.log"),
              0)
        << ReadAll(dir_ / "short-replay.log");
    EXPECT_NE(ReadAll(dir_ / "short-replay.log").find("90 frames replayed, 1 checkpoints equal"), std::string::npos)
        << ReadAll(dir_ / "short-replay.log");

    // The same file with the state it ends on changed: the replay says so.
    const size_t hash = text.find("\"hash\":\"", text.find("{\"check\":90,"));
    ASSERT_NE(hash, std::string::npos);
    std::string changed = text;
    char& digit = changed[hash + 8];
    digit = digit == '0' ? '1' : '0';
    WriteAll(dir_ / "short-changed.replay", changed);
    EXPECT_EQ(RunCrush("--replay '" + (dir_ / "short-changed.replay").string() + "' --prefs '" +
                           (dir_ / "short-other2").string() + "'",
                       dir_ / "short-changed.log"),
              4)
        << ReadAll(dir_ / "short-changed.log");
}

TEST_F(ReplayRun, OneChangedInputEventDivergesInItsFramesAndNamesTheField) {
    ASSERT_EQ(recordStatus_, 0) << ReadAll(dir_ / "record.log");
    // The press that starts the longest hold becomes a move: she does not sit
    // where she sat in the recording.
    std::vector<std::string> lines;
    {
        std::istringstream in(ReadAll(dir_ / "run.replay"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    long long frame = -1, lastDown = 0, longest = 0;
    size_t at = 0, lastDownLine = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(",\"down\",") != std::string::npos) {
            lastDown = std::stoll(lines[i].substr(1));
            lastDownLine = i;
        }
        if (lines[i].find(",\"up\",") == std::string::npos) continue;
        const long long f = std::stoll(lines[i].substr(1));
        if (f - lastDown > longest) longest = f - lastDown, frame = lastDown, at = lastDownLine;
    }
    std::string edited;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (i == at && frame >= 0) line.replace(line.find("\"down\""), 6, "\"move\"");
        edited += line + "\n";
    }
    ASSERT_GE(frame, 0);
    WriteAll(dir_ / "edited.replay", edited);
    ASSERT_EQ(RunCrush("--replay '" + (dir_ / "edited.replay").string() + "'", dir_ / "edited.log"), 4)
        << ReadAll(dir_ / "edited.log");
    const std::string log = ReadAll(dir_ / "edited.log");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex("diverged in frames (\\d+) to (\\d+) .*: object \\d+ '([^']+)': (\\w+)")))
        << log;
    EXPECT_LE(std::stoll(m[1]), frame);
    EXPECT_GE(std::stoll(m[2]), frame);
    EXPECT_LT(std::stoll(m[2]) - std::stoll(m[1]), engine::kCheckpointFrames);
    EXPECT_NE(m[3].str().find("RedGirl"), std::string::npos) << log;
    EXPECT_EQ(log.find("recorded by build"), std::string::npos) << log;

    // The same from another build says so: its game may have changed.
    const size_t build = edited.find("\"build\":\"") + 9;
    edited.insert(build, "older ");
    WriteAll(dir_ / "older.replay", edited);
    ASSERT_EQ(RunCrush("--replay '" + (dir_ / "older.replay").string() + "'", dir_ / "older.log"), 4)
        << ReadAll(dir_ / "older.log");
    EXPECT_NE(ReadAll(dir_ / "older.log").find("(recorded by build \"older "), std::string::npos)
        << ReadAll(dir_ / "older.log");
}

// The page keeps a session's last minutes from a level start: the window of
// the recording from its second level start on, as the page cuts it, plays
// natively from the state that level started with, every checkpoint equal.
TEST_F(ReplayRun, AWindowFromALaterLevelStartReplaysEqual) {
    ASSERT_EQ(recordStatus_, 0) << ReadAll(dir_ / "record.log");
    std::vector<std::string> lines;
    {
        std::istringstream in(ReadAll(dir_ / "run.replay"));
        for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    }
    std::vector<long long> starts;
    for (const std::string& l : lines)
        if (l.rfind("{\"start\":", 0) == 0) starts.push_back(std::stoll(l.substr(9)));
    ASSERT_GE(starts.size(), 2u) << "level starts in a three-level run";
    const long long end = std::stoll(lines.back().substr(lines.back().find(':') + 1));
    ASSERT_GT(end, starts[1]);
    engine::ReplayWindow window(end - starts[1], engine::kReplayFileLimit);
    for (const std::string& l : lines) {
        if (l.rfind("{\"start\":", 0) == 0) window.LevelStarts(std::stoll(l.substr(9)));
        window.Write(l);
    }
    window.Trim(end);
    ASSERT_EQ(window.firstFrame(), starts[1]);
    const std::string& text = window.text();
    EXPECT_EQ(text.substr(lines[0].size(), 9 + std::to_string(starts[1]).size()), "{\"start\":" + std::to_string(starts[1]));
    WriteAll(dir_ / "window.replay", text);
    ASSERT_EQ(RunCrush("--replay '" + (dir_ / "window.replay").string() + "' --prefs '" + (dir_ / "window-prefs").string() +
                           "' --dump '" + (dir_ / "window.json").string() + "'",
                       dir_ / "window.log"),
              0)
        << ReadAll(dir_ / "window.log");
    std::smatch m;
    const std::string log = ReadAll(dir_ / "window.log");
    ASSERT_TRUE(std::regex_search(log, m, std::regex("(\\d+) frames replayed, (\\d+) checkpoints equal"))) << log;
    EXPECT_EQ(std::stoll(m[1]), end - starts[1]);
    EXPECT_GE(std::stoll(m[2]), 2);
    // A level start in a scene the list doesn't have is said with its line.
    std::string bad = text;
    bad.replace(bad.find("\"scene\":0", lines[0].size()), 9, "\"scene\":7");
    WriteAll(dir_ / "window-scene.replay", bad);
    EXPECT_EQ(RunCrush("--replay '" + (dir_ / "window-scene.replay").string() + "'", dir_ / "window-scene.log"), 2);
    EXPECT_NE(ReadAll(dir_ / "window-scene.log").find("window-scene.replay:2: the level start loads scene 7, and the scene list has 1"),
              std::string::npos)
        << ReadAll(dir_ / "window-scene.log");
    // It ends where the whole run did.
    const std::string recorded = ReadAll(dir_ / "recorded.json");
    const std::string replayed = ReadAll(dir_ / "window.json");
    const auto records = [](const std::string& dump) {
        const nlohmann::json j = nlohmann::json::parse(dump);
        return j.at("currentState").dump() + j.at("game").dump() + j.at("player").dump();
    };
    EXPECT_EQ(records(replayed), records(recorded));
}

TEST_F(ReplayRun, FileThatCannotBeUsedExitsWithTwoAndOneLine) {
    WriteAll(dir_ / "junk.replay", "{\"replay\": 1}\n");
    EXPECT_EQ(RunCrush("--replay '" + (dir_ / "junk.replay").string() + "'", dir_ / "junk.log"), 2);
    EXPECT_NE(ReadAll(dir_ / "junk.log").find("junk.replay:1: header: \"build\" is missing"), std::string::npos)
        << ReadAll(dir_ / "junk.log");
    EXPECT_EQ(RunCrush("--replay '" + (dir_ / "none.replay").string() + "'", dir_ / "none.log"), 2);
    // Nowhere to record into.
    EXPECT_EQ(RunCrush("--headless --frames 5 --prefs '" + (dir_ / "p").string() + "' --record '" +
                        (dir_ / "no" / "such" / "x.replay").string() + "'",
                    dir_ / "record-bad.log"),
              2);
    EXPECT_NE(ReadAll(dir_ / "record-bad.log").find("the record file " + (dir_ / "no" / "such" / "x.replay").string()),
              std::string::npos)
        << ReadAll(dir_ / "record-bad.log");
    // A file recorded with another scene list than the one it would play now.
    ASSERT_EQ(recordStatus_, 0);
    std::string text = ReadAll(dir_ / "run.replay");
    // Both names are 16 characters long and only the first occurrence changes, so the file stays
    // well formed and differs just in the scenes it claims.
    text.replace(text.find("scenes/game.json"), 16, "scenes/else.json");
    WriteAll(dir_ / "scenes.replay", text);
    EXPECT_EQ(RunCrush("--replay '" + (dir_ / "scenes.replay").string() + "'", dir_ / "scenes.log"), 2);
    EXPECT_NE(ReadAll(dir_ / "scenes.log").find("recorded with other scenes"), std::string::npos)
        << ReadAll(dir_ / "scenes.log");
}

// The scene list a replay names is an asset path, found in the asset folders
// only: a replay that travels can't make the game read other files.
TEST_F(ReplayRun, SceneListIsFoundInTheAssetFoldersOnly) {
    // `record` writes NAME.replay of `scene`, its output in NAME-record.log;
    // `replay` plays it back with `more` on the command line, its output in
    // NAME followed by `log`, then .log.
    auto record = [&](const std::string& name, const fs::path& scene) {
        return RunCrush("--headless --frames 70 --prefs '" + (dir_ / name).string() + "' --scene '" + scene.string() +
                            "' --record '" + (dir_ / (name + ".replay")).string() + "'",
                        dir_ / (name + "-record.log"));
    };
    auto replay = [&](const std::string& name, const std::string& log, const std::string& more = "") {
        return RunCrush("--replay '" + (dir_ / (name + ".replay")).string() + "'" + more, dir_ / (name + log + ".log"));
    };
    const fs::path list = fs::path(CRUSH_SOURCE_DIR) / "assets/scenes/cylinders_list.json";
    ASSERT_EQ(record("cyl", list), 0) << ReadAll(dir_ / "cyl-record.log");
    const std::string text = ReadAll(dir_ / "cyl.replay");
    ASSERT_NE(text.find("\"sceneFile\":\"scenes/cylinders_list.json\""), std::string::npos) << text.substr(0, 300);
    EXPECT_EQ(replay("cyl", ""), 0) << ReadAll(dir_ / "cyl.log");
    // A single scene file given by its path is named by its place in the
    // asset folder too, and replays without being given again.
    const fs::path single = fs::path(CRUSH_SOURCE_DIR) / "assets/scenes/game.json";
    ASSERT_EQ(record("one", single), 0) << ReadAll(dir_ / "one-record.log");
    const std::string one = ReadAll(dir_ / "one.replay");
    EXPECT_NE(one.find("\"scenes\":[\"scenes/game.json\"]"), std::string::npos) << one.substr(0, 300);
    EXPECT_EQ(replay("one", ""), 0) << ReadAll(dir_ / "one.log");
    EXPECT_EQ(replay("one", "-given", " --scene '" + single.string() + "'"), 0) << ReadAll(dir_ / "one-given.log");
    ASSERT_EQ(::mkfifo((dir_ / "fifo.json").c_str(), 0600), 0);
    for (const std::string& scene : std::vector<std::string>{"/etc/passwd", "../../../../etc/passwd", "/dev/zero",
                                                             (dir_ / "fifo.json").string(), "scenes/none.json"}) {
        std::string edited = text;
        edited.replace(edited.find("scenes/cylinders_list.json"), 26, scene);
        WriteAll(dir_ / "edited-scene.replay", edited);
        EXPECT_EQ(RunCrush("--replay '" + (dir_ / "edited-scene.replay").string() + "'", dir_ / "edited-scene.log"), 2)
            << scene;
        const std::string log = ReadAll(dir_ / "edited-scene.log");
        EXPECT_NE(log.find("edited-scene.replay:1: the recorded scene list: " + scene + ": "), std::string::npos) << log;
        EXPECT_EQ(log.find("root:"), std::string::npos) << log;
    }
}

// A level start before frame 100, as a recording writes it (one line).
constexpr const char* kLevelStart =
    "{\"start\":100,\"scene\":0,\"random\":[1,2,3,4],\"prefs\":{\"saveKey\":\"{\\\"Level\\\":4}\"},"
    "\"clock\":[0.01666666753590107,0.01666666753590107,0.019999999552965164,1.0,41.5,41.75,2000],"
    "\"backlog\":0.0125,\"engineFrames\":2001,\"size\":[720,1280],\"safe\":[0,0,0,0],\"pointer\":[5.5,6.0,1]}\n";

constexpr const char* kHeader =
    "{\"replay\":1,\"build\":\"b\",\"platform\":\"headless\",\"sceneFile\":\"\",\"scenes\":[\"s.json\"],"
    "\"seed\":3,\"prefs\":{\"saveKey\":\"{}\"},\"size\":[1080,1920]}\n";

TEST(ReplayFile, ReadsFramesInputAndTheEnd) {
    auto p = engine::ReplayPlayer::Parse(std::string(kHeader) +
                                             "[0,\"dt\",0.0166666675]\n[0,\"down\",540,672]\n[2,\"dt\",0.25]\n"
                                             "[2,\"up\",540.5,0]\n[2,\"key\",\"Space\"]\n[3,\"size\",720,1280]\n"
                                             "[4,\"timeScale\",0]\n[4,\"safe\",0,141,0,102]\n{\"end\":6}\n",
                                         "r");
    EXPECT_EQ(p->header().seed, 3u);
    EXPECT_EQ(p->header().prefs.at("saveKey"), "{}");
    ASSERT_EQ(p->frames(), 6);
    // Each frame keeps the frame time given last, to the bit, and gets its input.
    engine::Engine eng;
    EXPECT_EQ(p->FrameStarts(eng, 0), 0.0166666675f);
    EXPECT_TRUE(eng.input().GetMouseButtonDown(0));
    eng.input().EndFrame();
    EXPECT_EQ(p->FrameStarts(eng, 1), 0.0166666675f);
    EXPECT_TRUE(eng.input().GetMouseButton(0));
    EXPECT_EQ(p->FrameStarts(eng, 2), 0.25f);
    EXPECT_TRUE(eng.input().GetMouseButtonUp(0));
    EXPECT_EQ(eng.input().mousePosition().x, 540.5f);
    EXPECT_TRUE(eng.input().GetKeyDown("Space"));
    EXPECT_EQ(p->FrameStarts(eng, 3), 0.25f);
    EXPECT_EQ(eng.screen().width(), 720);
    EXPECT_EQ(eng.clock().timeScale(), 1);
    p->FrameStarts(eng, 4);
    EXPECT_EQ(eng.clock().timeScale(), 0);
    EXPECT_EQ(eng.screen().safeInsets(), (engine::ScreenInsets{0, 141, 0, 102}));
    EXPECT_EQ(p->FrameStarts(eng, 5), 0.25f);
}

TEST(ReplayFile, RefusesWhatItCannotUseNamingTheLine) {
    const std::string h = kHeader;
    struct Case {
        std::string text, error;
    } cases[] = {
        {"", "r:0: empty file"},
        {"not json\n", "r:1: not valid JSON"},
        {"{\"replay\":3}\n", "r:1: replay format version 3, this build reads versions 1 to 2"},
        {"{\"scenes\":[]}\n", "r:1: not a replay"},
        {h + "[0,\"down\",1,2]\n", "no frame time"},
        {h + "[0,\"dt\",-1]\n", "r:2: the frame time must be from 0 to 1 seconds"},
        {h + "[0,\"dt\",0.1]\n[5,\"key\",\"A\"]\n[2,\"key\",\"B\"]\n", "r:4: frame 2 out of order"},
        {h + "[0,\"dt\",0.1]\n[0,\"jump\"]\n", "r:3: unknown kind \"jump\""},
        {h + "[0,\"dt\",0.1]\n[0,\"down\",1]\n", "r:3: \"down\" takes 2 to 3 values"},
        {h + "[0,\"dt\",0.1]\n[0,\"timeScale\",-1]\n", "r:3: the time scale must be from 0 to 100"},
        {h + "[0,\"dt\",0.1]\n[0,\"safe\",0,-1,0,0]\n", "r:3: \"safe\" takes four insets in pixels"},
        {h + "[0,\"dt\",0.1]\n{\"end\":1}\n[1,\"key\",\"A\"]\n", "r:4: a line after the end line"},
        {h + "[0,\"dt\",0.1]\n{\"check\":60,\"hash\":\"0000000000000000\",\"objects\":[3],\"records\":{},\"random\":\"0000\"}\n",
         "r:3: checkpoint: \"objects\" keeps or drops 3 of the 0 entries left"},
        {h + "[0,\"dt\",0.1]\n{\"check\":60,\"hash\":\"12\",\"objects\":[],\"records\":{},\"random\":\"0000\"}\n",
         "r:3: checkpoint: \"hash\" must be 16 hex digits"},
        // Numbers of any size, checked before they are used.
        {h + "[18446744073709551615,\"dt\",0.02]\n", "r:2: the frame must be a whole number from 0 to 5184000, not 18446744073709551615"},
        {h + "[9223372036854775807,\"dt\",0.02]\n", "r:2: the frame must be a whole number from 0 to"},
        {h + "[-1,\"dt\",0.02]\n", "r:2: the frame must be a whole number from 0 to"},
        {h + "[0,\"dt\",0.1]\n{\"end\":1000000000}\n", "r:3: \"end\" must be a whole number from 0 to 5184000"},
        {h + "[0,\"dt\",0.1]\n{\"check\":18446744073709551615}\n", "r:3: \"check\" must be a whole number"},
        {h + "[0,\"dt\",0.1]\n{\"check\":60,\"hash\":\"0000000000000000\",\"objects\":[-9223372036854775808],"
             "\"records\":{},\"random\":\"0000\"}\n",
         "r:3: checkpoint: \"objects\" keeps or drops -9223372036854775808 of the 0 entries left"},
        {h + "[0,\"dt\",0.1]\n{\"check\":60,\"hash\":\"0000000000000000\",\"objects\":[18446744073709551615],"
             "\"records\":{},\"random\":\"0000\"}\n",
         "r:3: checkpoint: \"objects\" keeps or drops 18446744073709551615 of the 0 entries left"},
        {h + "[0,\"dt\",0.1]\n[0,\"down\",1e300,2]\n", "r:3: x must be a finite number"},
        {h + "[0,\"dt\",0.1]\n[0,\"axis\",\"h\",-1e39]\n", "r:3: the axis value must be a finite number"},
        {h + "[0,\"dt\",0.1]\n[0,\"down\",1,2,3]\n", "r:3: the button must be a whole number from 0 to 2"},
        {h + "[0,\"dt\",0.1]\n[0,\"up\",1,2,4294967296]\n", "r:3: the button must be a whole number from 0 to 2"},
        {"{\"replay\":4294967297}\n", "r:1: replay format version 4294967297, this build reads versions 1 to 2"},
        {"{\"replay\":1,\"build\":\"b\",\"sceneFile\":\"\",\"scenes\":[],\"seed\":3,\"prefs\":{},\"size\":[4294967297,1]}\n",
         "r:1: header: \"size\" must be [WIDTH, HEIGHT] in pixels (1 to 16384)"},
        // Text of the file quoted short and escaped, on one line.
        {h + "[0,\"dt\",0.1]\n[0,\"do\\nwn\\u001b[31mRED\"]\n", "r:3: unknown kind \"do\\nwn\\x1b[31mRED\""},
        {h + "[0,\"" + std::string(1000000, 'k') + "\"]\n", "r:2: unknown kind \"" + std::string(60, 'k') + "...\"\n"},
        {h + "[0,\"dt\",0.1]\n\x1b[2J\n", "r:3: not valid JSON: \\x1b[2J"},
        {"{\"replay\":1,\"build\":\"b\",\"sceneFile\":\"a\\u001b[2Jb\",\"scenes\":[],\"seed\":3,\"prefs\":{},\"size\":[1,1]}\n",
         "r:1: header: \"sceneFile\" must be a path of printable characters (up to 4096 bytes), not \"a\\x1b[2Jb\""},
        // Lines past what any recording writes.
        {h + "[0,\"key\",\"" + std::string(engine::kReplayLineLimit, 'a') + "\"]\n", "r:2: the line is longer than 1048576 bytes"},
        {h + std::string(10000, '[') + "\n", "r:2: nested deeper than 8 levels"},
        // A window of a longer run: what it starts from, and nothing before it.
        {h + "{\"start\":100,\"scene\":0}\n", "r:2: level start: \"random\" is missing"},
        {h + std::string(kLevelStart).replace(std::string(kLevelStart).find("\"scene\":0"), 9, "\"scene\":-1"),
         "r:2: level start: \"scene\" must be a build index"},
        {h + std::string(kLevelStart).replace(std::string(kLevelStart).find("[0,0,0,0]"), 9, "[0,0,-1,0]"),
         "r:2: level start: \"safe\" takes four insets"},
        {h + kLevelStart + "[99,\"dt\",0.1]\n", "r:3: frame 99 before the level start the file begins at (frame 100)"},
        {h + kLevelStart + "[100,\"dt\",0.1]\n{\"check\":100,\"hash\":\"0000000000000000\",\"objects\":[],"
             "\"records\":{},\"random\":\"0000\"}\n",
         "r:4: \"check\" must be a frame count of at least 101"},
        {h + "[0,\"dt\",0.1]\n[200,\"key\",\"A\"]\n" + kLevelStart, "r:4: level start before frame 100 out of order"},
    };
    for (const Case& c : cases) {
        const std::string shown = engine::Excerpt(c.text, 200);
        try {
            engine::ReplayPlayer::Parse(c.text, "r");
            ADD_FAILURE() << "accepted: " << shown;
        } catch (const engine::ReplayError& e) {
            const std::string what = e.what();
            EXPECT_NE((what + "\n").find(c.error), std::string::npos) << what.substr(0, 300) << "\nfor: " << shown;
            EXPECT_EQ(what.find('\n'), std::string::npos) << shown;
            EXPECT_LT(what.size(), 200u) << shown;
        }
    }
}

// What a file keeps grows with its lines, not with the numbers in them: a
// frame far on, an end a day away, a checkpoint that keeps many objects.
TEST(ReplayFile, FarFramesAndKeptObjectsCostNoMemoryOfTheirOwn) {
    std::string text = std::string(kHeader) + "[0,\"dt\",0.02]\n[5000000,\"down\",540,672]\n";
    // 60 objects, then a checkpoint keeping them 200 times over, 16 bytes a line.
    text += "{\"check\":5000001,\"hash\":\"0000000000000000\",\"objects\":[";
    for (int i = 0; i < 60; ++i) text += std::string(i ? "," : "") + "\"00000000000000000000000000000000\"";
    text += "],\"records\":{},\"random\":\"0000\"}\n";
    for (int i = 2; i <= 200; ++i)
        text += "{\"check\":" + std::to_string(5000000 + i) +
                ",\"hash\":\"0000000000000000\",\"objects\":[60],\"records\":{},\"random\":\"0000\"}\n";
    text += "{\"end\":5184000}\n";
    std::unique_ptr<engine::ReplayPlayer> p;
    size_t largest = 0;
    {
        testing_support::AllocationProbe probe;
        p = engine::ReplayPlayer::Parse(text, "r");
        largest = probe.largest();
    }
    EXPECT_LT(largest, 64u * 1024) << "bytes of one allocation, for a file of " << text.size();
    EXPECT_EQ(p->frames(), 5184000);
    EXPECT_EQ(p->checkpoints(), 200u);
    engine::Engine eng;
    EXPECT_EQ(p->FrameStarts(eng, 4999999), 0.02f);
    EXPECT_FALSE(eng.input().GetMouseButton(0));
    EXPECT_EQ(p->FrameStarts(eng, 5000000), 0.02f);
    EXPECT_TRUE(eng.input().GetMouseButtonDown(0));
    EXPECT_EQ(eng.input().mousePosition().y, 672.0f);
}

// What a recording writes for each kind of event reads back as the same
// call, its floats to the bit.
TEST(ReplayFile, RecordedEventsReadBackAsTheSameCalls) {
    using K = engine::InputCall::Kind;
    auto call = [](K kind, engine::Vec2 pos, int button, std::string name, float value) {
        engine::InputCall c;
        c.kind = kind;
        c.pos = pos;
        c.button = button;
        c.name = std::move(name);
        c.value = value;
        return c;
    };
    const std::vector<engine::InputCall> calls = {
        call(K::PointerDown, {540.25f, 1.0f / 3.0f}, 0, "", 0),
        call(K::PointerMove, {1e-7f, 16777216.0f}, 0, "", 0),
        call(K::PointerMove, {-3.0f, 16777215.0f}, 0, "", 0),
        call(K::PointerMove, {0.0f, -1e9f}, 0, "", 0),
        call(K::PointerUp, {0.1f, 1919.9999f}, 1, "", 0),
        call(K::KeyDown, {}, 0, "Say \"hi\"\\", 0),
        call(K::KeyUp, {}, 0, "Say \"hi\"\\", 0),
        call(K::Axis, {}, 0, "Horizontal", -0.70710677f),
        call(K::ButtonDown, {}, 0, "Fire1", 0),
        call(K::ButtonUp, {}, 0, "Fire1", 0),
    };
    std::string text;
    {
        engine::Engine eng;
        engine::ReplayHeader h;
        h.width = 1080;
        h.height = 1920;
        engine::ReplayRecorder rec(eng, h, {}, [&](const std::string& l) { text += l; });
        rec.FrameStarts(0, 1.0f / 60.0f);
        for (const engine::InputCall& c : calls) eng.input().Apply(c);
        rec.FrameEnded(1);
        rec.End(1);
    }
    std::vector<engine::InputCall> seen;
    engine::Engine eng;
    eng.input().SetObserver([&](const engine::InputCall& c) { seen.push_back(c); });
    auto p = engine::ReplayPlayer::Parse(text, "r");
    EXPECT_EQ(p->FrameStarts(eng, 0), 1.0f / 60.0f);
    ASSERT_EQ(seen.size(), calls.size()) << text;
    auto bits = [](float f) {
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        return w;
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(seen[i].kind, calls[i].kind) << i;
        EXPECT_EQ(bits(seen[i].pos.x), bits(calls[i].pos.x)) << i << "\n" << text;
        EXPECT_EQ(bits(seen[i].pos.y), bits(calls[i].pos.y)) << i << "\n" << text;
        EXPECT_EQ(seen[i].button, calls[i].button) << i;
        EXPECT_EQ(seen[i].name, calls[i].name) << i;
        EXPECT_EQ(bits(seen[i].value), bits(calls[i].value)) << i;
    }
}

// The changes between checkpoints, written and read back: kept, dropped,
// changed and new objects.
TEST(ReplayFile, CheckpointObjectsReadBackAsChanges) {
    auto snap = [](std::vector<std::pair<int64_t, uint16_t>> objects) {
        engine::StateSnapshot s;
        for (auto [id, v] : objects) {
            engine::StateSnapshot::Object o;
            o.id = id;
            o.fields[2] = v;
            s.objects.push_back(o);
        }
        return s;
    };
    engine::StateSnapshot a = snap({{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}});
    engine::StateSnapshot b = snap({{1, 10}, {3, 31}, {4, 40}, {6, 60}, {7, 70}});
    // Kept entries just before a dropped tail (the newest objects gone).
    engine::StateSnapshot c = snap({{1, 10}, {3, 31}, {4, 41}, {6, 60}});
    engine::StateSnapshot d = snap({{1, 10}, {3, 31}});
    engine::StateSnapshot e = snap({{7, 70}});
    engine::StateSnapshot readA = engine::StateSnapshot::FromJson(a.ToJson(60, nullptr), nullptr);
    engine::StateSnapshot readB = engine::StateSnapshot::FromJson(b.ToJson(120, &a), &readA);
    engine::StateSnapshot readC = engine::StateSnapshot::FromJson(c.ToJson(180, &b), &readB);
    engine::StateSnapshot readD = engine::StateSnapshot::FromJson(d.ToJson(240, &c), &readC);
    engine::StateSnapshot readE = engine::StateSnapshot::FromJson(e.ToJson(300, &d), &readD);
    for (auto [want, got] : {std::pair{&a, &readA}, {&b, &readB}, {&c, &readC}, {&d, &readD}, {&e, &readE}}) {
        ASSERT_EQ(got->objects.size(), want->objects.size());
        for (size_t i = 0; i < want->objects.size(); ++i) EXPECT_EQ(got->objects[i].fields[2], want->objects[i].fields[2]);
    }
    b.hash = 1;
    b.objects[1].path = "Plates/Plate";
    EXPECT_EQ(engine::FirstDifference(readA, b).substr(0, 32), "object 1 'Plates/Plate': positio");
}

// A file that starts at a level start is a window of a longer run: its
// frames count from there, and the run starts from the state it names.
TEST(ReplayFile, AWindowStartsFromItsLevelStartsState) {
    auto p = engine::ReplayPlayer::Parse(std::string(kHeader) + kLevelStart +
                                             "[100,\"dt\",0.02]\n[101,\"up\",5.5,6]\n{\"end\":150}\n",
                                         "r");
    ASSERT_TRUE(p->start());
    EXPECT_EQ(p->start()->frame, 100);
    EXPECT_EQ(p->frames(), 50);
    engine::Engine eng;
    p->start()->Apply(eng);
    EXPECT_EQ(eng.random().StateWords(), (std::array<uint32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(eng.clock().time(), 41.5);
    EXPECT_EQ(eng.clock().realtimeSinceStartup(), 41.75);
    EXPECT_EQ(eng.clock().frameCount(), 2000);
    EXPECT_EQ(eng.framesRun(), 2001);
    EXPECT_EQ(eng.stepBacklog(), 0.0125);
    EXPECT_EQ(eng.screen().width(), 720);
    {
        engine::EngineScope scope(eng);
        EXPECT_EQ(engine::Prefs::GetString("saveKey"), "{\"Level\":4}");
    }
    // Held since before the level, not pressed in its first frame.
    EXPECT_TRUE(eng.input().GetMouseButton(0));
    EXPECT_FALSE(eng.input().GetMouseButtonDown(0));
    EXPECT_EQ(p->FrameStarts(eng, 0), 0.02f);
    EXPECT_FALSE(eng.input().GetMouseButtonUp(0));
    p->FrameStarts(eng, 1);
    EXPECT_TRUE(eng.input().GetMouseButtonUp(0));
    // A file from the session's start has none.
    EXPECT_FALSE(engine::ReplayPlayer::Parse(std::string(kHeader) + "[0,\"dt\",0.02]\n" + kLevelStart, "r")->start());
}

// A level start is a place a replay can start only when the scene load
// leaves nothing behind that a fresh run would not have.
TEST(ReplayFile, ALevelStartIsTakenOnlyWhenNothingOutlivesTheScene) {
    struct Case {
        const char* name;
        void (*leave)(engine::Engine&);
        bool taken;
    } cases[] = {
        {"nothing", [](engine::Engine&) {}, true},
        {"an object kept across loads",
         [](engine::Engine& e) { e.world().DontDestroyOnLoad(e.world().CreateObject("Kept")); }, false},
        {"a task waiting", [](engine::Engine& e) { e.tasks().Delay(1, [] {}); }, false},
        {"a key held", [](engine::Engine& e) { e.input().KeyDown("Space"); }, false},
        {"the pointer held", [](engine::Engine& e) { e.input().PointerDown({3, 4}); }, true},
    };
    for (const Case& c : cases) {
        engine::Engine eng;
        eng.world().CreateObject("Gone");
        c.leave(eng);
        eng.world().UnloadScene();
        const auto start = engine::LevelStart::Take(eng, 10, 0);
        EXPECT_EQ(start.has_value(), c.taken) << c.name;
    }
}

// The page's window: the header, then whole levels from the newest level
// start at least the kept frames back; a level past the byte limit is cut
// short, and the next one starts whole.
TEST(ReplayFile, AWindowKeepsWholeLevelsFromALevelStart) {
    engine::ReplayWindow w(150, 200);
    w.Write("H\n");
    auto level = [&](long long frame, const char* text) {
        w.LevelStarts(frame);
        w.Write(text);
    };
    w.Write("a0\n");
    level(100, "s100\nb\n");
    level(200, "s200\nc\n");
    EXPECT_EQ(w.text(), "H\na0\ns100\nb\ns200\nc\n");
    EXPECT_EQ(w.firstFrame(), 0);
    w.Trim(240);  // no level start 150 frames back: still the session's start
    EXPECT_EQ(w.text(), "H\na0\ns100\nb\ns200\nc\n");
    w.Trim(360);  // the newest start at least 150 back is 200
    EXPECT_EQ(w.text(), "H\ns200\nc\n");
    EXPECT_EQ(w.firstFrame(), 200);
    EXPECT_FALSE(w.cutShort());
    // A long level: the older ones go once it needs their room, then it is cut short.
    level(400, std::string(150, 'x').append("\n").c_str());
    EXPECT_EQ(w.text().substr(0, 10), "H\ns200\nc\nx");
    w.Write(std::string(60, 'y') + "\n");
    EXPECT_TRUE(w.cutShort());
    EXPECT_EQ(w.text(), "H\n" + std::string(150, 'x') + "\n");
    w.Write("z\n");
    EXPECT_EQ(w.text().find('z'), std::string::npos);
    level(900, "s900\n");
    EXPECT_FALSE(w.cutShort());
    EXPECT_EQ(w.text(), "H\ns900\n");
}

}  // namespace
