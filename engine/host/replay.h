// Replays: a run kept as its inputs, so it can be played again elsewhere
// (another machine, the desktop after a phone) frame for frame, with
// checkpoints that say whether the two runs still agree.
//
// File format, version 2: UTF-8 text, one JSON value a line.
//
//   line 1, the header, an object:
//     {"replay": 2,                 format version (1 is read too: below)
//      "build": "...",              identity of the build that recorded it
//      "platform": "headless",      where it was recorded (desktop, headless, web)
//      "sceneFile": "",             the scene list the run was given ("": the built-in one)
//      "scenes": ["scenes/a.json"], the engine's scene list, asset paths by build index
//      "seed": 7,                   seed of the random generator
//      "prefs": {"saveKey": "..."}, the preference store at the start (the player's record)
//      "size": [1080, 1920]}        screen size in pixels at the start
//   then, in frame order, arrays for what frame F (0-based) was given:
//     [F, "dt", SECONDS]            the frame time of F and of every later frame until the next
//     [F, "size", W, H]             the screen size from F on
//     [F, "safe", L, T, R, B]       the screen's safe insets from F on (pixels in
//                                   from the left, top, right, bottom; 0 before)
//     [F, "timeScale", S]           the game's time scale, set before F from outside
//                                   the game (a pause until the next tap)
//     [F, "down", X, Y] / [F, "up", X, Y]    pointer button 0 (a 5th element: another button)
//     [F, "move", X, Y]             pointer position (pixels, origin bottom left)
//     [F, "key", NAME] / [F, "keyup", NAME]
//     [F, "axis", NAME, VALUE] / [F, "button", NAME] / [F, "buttonup", NAME]
//   input events keep the order they were made in; and objects:
//     {"check": N, ...}             the state after N frames (every 600 frames; below)
//     {"end": N}                    the run ended after N frames (absent: it was cut
//                                   short, and a replay plays what is there)
//     {"start": F, ...}             a level starts before frame F (a scene was
//                                   loaded at the end of frame F - 1), with what a
//                                   run needs to go on from there (LevelStart):
//       "scene": INDEX, "random": [4 WORDS], "prefs": {...}, "clock":
//       [DT, UNSCALED DT, FIXED DT, TIME SCALE, TIME, REAL TIME, FRAMES],
//       "backlog": SECONDS, "engineFrames": N, "size": [W, H], "safe": [L, T, R, B],
//       "pointer": [X, Y, BUTTONS HELD (a bit each)]
//   A file whose first line after the header is a level start is a window of
//   a longer run (the page keeps the last minutes of a session): its run
//   starts there, from that state, and plays the frames the file names; the
//   header's "seed", "prefs" and "size" are then those of the session's start.
//   The checkpoint after a level start lists every object anew, so a window
//   reads without the lines before it.
//   Floats are written with 9 significant digits, so they read back to the
//   same bits (the level start's clock: 17).
//
// A checkpoint's fields are StateSnapshot's (engine/core/state_snapshot.h).
// In version 2 the fields' hashes make the whole state's hash in one chain
// a field, the eight side by side and joined at the end; version 1 chained
// every field of every object in one (the same state, another hash: a file
// is compared with the hash of its version, StateHash).
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/input_file.h"
#include "engine/core/reflection.h"
#include "engine/core/state_snapshot.h"
#include "engine/core/time.h"
#include "engine/host/build_identity.h"

namespace engine {

class Engine;

constexpr int kReplayVersion = 2;
// Frames between two checkpoints: 10 s at 60 Hz. A checkpoint hashes every
// object of the scene (about 25 us for the game's 440 objects as a frame of
// play leaves them, most of it reading them, against a frame of about
// 5 us); this often it costs under 1 % of a frame, and a divergence is
// still placed within 10 s of play. Files with other intervals read the same.
constexpr long long kCheckpointFrames = 600;
// What a replay may hold: its file in bytes (an hour of play with a pointer
// always moving takes about 25 MiB), one line in bytes (a checkpoint of a
// scene of some 30000 objects), and its frames (a day at 60 a second).
inline constexpr uint64_t kReplayFileLimit = 64 * kMiB;
inline constexpr size_t kReplayLineLimit = kMiB;
constexpr long long kReplayFrameLimit = 24LL * 3600 * 60;

struct ReplayHeader {
    int version = kReplayVersion;
    std::string build;
    std::string platform;
    std::string sceneFile;
    std::vector<std::string> scenes;
    uint64_t seed = 0;
    std::map<std::string, std::string> prefs;
    int width = 0, height = 0;
};

// What a run needs to go on from a level start as if it had run up to it:
// the state a scene load leaves outside the scene, taken between the old
// scene's end and the new one's making (a level start line).
struct LevelStart {
    long long frame = 0;  // the new level's first frame
    int scene = 0;        // the build index loaded
    std::array<uint32_t, 4> random{};
    std::map<std::string, std::string> prefs;  // the whole store
    Clock::State clock;
    double backlog = 0;        // scaled seconds of physics steps not yet run
    int64_t engineFrames = 0;  // Engine::framesRun
    int width = 0, height = 0;  // the screen, pixels
    ScreenInsets safe;
    Vec2 pointer;
    int held = 0;  // pointer buttons held, a bit each

    // The state of `engine` now, as a load of `scene` before frame `frame`
    // finds it; empty when something outlives the old scene that a run from
    // here could not make (an object kept across loads, a task waiting, a
    // key, pad button or axis held: only the pointer is carried).
    static std::optional<LevelStart> Take(Engine& engine, long long frame, int scene);
    // Puts it into `engine` before the scene is loaded (its store, random
    // generator, clock, screen and pointer).
    void Apply(Engine& engine) const;
    // Its line (no newline), and that line read back; FromJson throws
    // std::runtime_error naming the problem.
    std::string Line() const;
    static LevelStart FromJson(const Json& line);
};

// Writes a replay of `engine`'s run as it goes. The runner calls FrameStarts
// before each frame and FrameEnded after it; input comes through the
// engine's input observer, installed until End. The engine outlives the
// recorder, or at least its End.
class ReplayRecorder {
public:
    // `write` takes each line with its newline; `flush` (may be empty) is
    // called at each checkpoint and at the end, so a run cut short keeps
    // what came before its last checkpoint.
    ReplayRecorder(Engine& engine, const ReplayHeader& header, StateRecords records,
                   std::function<void(const std::string&)> write, std::function<void()> flush = {});
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Frame `frame` (0-based) is about to run with frame time `dt` (after
    // the platform's input for it is fed).
    void FrameStarts(long long frame, float dt);
    // `framesRun` frames have run: a checkpoint every kCheckpointFrames.
    // Input made from now on belongs to the next frame.
    void FrameEnded(long long framesRun);
    // The run is over after `framesRun` frames: ClosingLines is written and
    // nothing after.
    void End(long long framesRun);
    // What closes a recording after `framesRun` frames: a checkpoint of the
    // state it ends on, unless one or a level start was written there, so
    // that a run shorter than kCheckpointFrames still has one to compare,
    // then the end line.
    // The recording itself goes on (a session's replay taken while it plays).
    std::string ClosingLines(long long framesRun) const;

    // Called with a level start's frame before its line is written, so a
    // window of the recording knows where levels begin.
    std::function<void(long long frame)> onLevelStart;

private:
    void Line(const std::string& text);
    // An event line is built in line_ (kept, so a frame's lines allocate
    // nothing once it has grown): "[FRAME,"KIND"", then its values, then
    // "]" and EndLine, which writes it.
    void StartEvent(long long frame, const char* kind);
    void EndLine();
    void OnInput(const InputCall& call);
    void OnSceneLoad(int buildIndex);

    Engine& engine_;
    StateRecords records_;
    std::function<void(const std::string&)> write_;
    std::function<void()> flush_;
    long long frame_ = 0;
    std::optional<float> lastDt_;
    float lastScale_ = 1;  // the time scale the last frame ended with
    ScreenInsets safe_;
    std::optional<StateSnapshot> lastCheck_;
    std::optional<LevelStart> levelStart_;  // taken at a load in the frame running
    long long lastLevelStart_ = -1;         // the frame of the last level start line
    std::string line_;
    int width_ = 0, height_ = 0;
    bool ended_ = false;
};

// A session's recording kept as its last minutes, for a page to hand out:
// the header, then whole levels from the newest level start at least
// `keepFrames` before the last frame (so the text starts where a replay can
// start), the older lines let go. A level longer than what `byteLimit` holds
// is cut short there: its lines stop until the next level start. The
// recorder's write and onLevelStart go to Write and LevelStarts.
class ReplayWindow {
public:
    explicit ReplayWindow(long long keepFrames, size_t byteLimit);
    void Write(const std::string& line);
    void LevelStarts(long long frame);
    // The window's lines after `framesRun` frames; the recording's closing
    // lines (ReplayRecorder::ClosingLines) follow them unless cutShort().
    // Valid until the next Write or Trim.
    const std::string& text() const { return text_; }
    bool cutShort() const { return full_; }
    // Lets go of the levels that the window no longer needs after `framesRun` frames.
    void Trim(long long framesRun);
    // The frame the window starts at (0: the session's start).
    long long firstFrame() const {
        return starts_.empty() || starts_.front().second != headerBytes_ ? 0 : starts_.front().first;
    }

private:
    void DropBefore(size_t start);

    long long keepFrames_;
    size_t byteLimit_;
    std::string text_;
    size_t headerBytes_ = 0;  // the header line, kept always
    std::vector<std::pair<long long, size_t>> starts_;  // level starts: frame, offset in text_
    bool full_ = false;
};

// A replay file that can't be used: "NAME:LINE: problem".
class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a run's frames are given instead of the platform's input and clock.
// The runner sees only this, so a program that never replays (the web page)
// carries no player.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The frame time of `frame`; feeds its input (and screen size) to `engine`.
    virtual float FrameStarts(Engine& engine, long long frame) = 0;
    // After `framesRun` frames; false ends the run.
    virtual bool FrameEnded(Engine& engine, long long framesRun) = 0;
};

// A replay read back, and played: the runner asks it for each frame's time
// and input and hands it each frame's end to compare the checkpoints.
class ReplayPlayer final : public FrameSource {
public:
    // Reads a whole replay; throws ReplayError naming `name`, the line and
    // the problem. What is kept grows with the file's lines, never with the
    // frame numbers they name.
    static std::unique_ptr<ReplayPlayer> Parse(const std::string& text, const std::string& name);

    const ReplayHeader& header() const { return header_; }
    // Where the file's run starts when it is a window of a longer one
    // (frames are then numbered from start()->frame, as in the file); the
    // state is put into the engine before its scene is loaded.
    const std::optional<LevelStart>& start() const { return start_; }
    // Frames the run plays (its end line, else up to its last line).
    long long frames() const { return frames_; }
    size_t checkpoints() const { return checkpoints_.size(); }
    // The game's records the checkpoints compare; set before the first frame.
    StateRecords records;

    float FrameStarts(Engine& engine, long long frame) override;
    // Compares the checkpoint after `framesRun` frames, if there is one;
    // false at the first that differs (then see divergence()).
    bool FrameEnded(Engine& engine, long long framesRun) override;
    // Checkpoints compared so far.
    size_t checked() const { return checked_; }
    // Empty while every checkpoint matched; else one line: the frames
    // (numbered as in the file) since the last checkpoint that matched, and
    // the first object and field that differ.
    const std::string& divergence() const { return divergence_; }

private:
    // One input event of the file, by the frame it is fed before. Names of
    // keys, axes and buttons are kept once each, in names_.
    struct Event {
        long long frame = 0;
        float x = 0, y = 0;  // the pointer's position; an axis value in x
        uint32_t name = 0;
        InputCall::Kind kind = InputCall::Kind::PointerMove;
        int button = 0;
    };
    // A checkpoint as its line: its objects are changes since the one
    // before, read again only to name a difference.
    struct Checkpoint {
        long long frame = 0;
        uint64_t hash = 0;
        std::string line;
        bool afresh = false;  // after a level start: its list is whole
    };
    // The recorded state at checkpoints_[index], rebuilt from the first one.
    StateSnapshot Recorded(size_t index) const;

    ReplayHeader header_;
    std::vector<Event> input_;
    std::vector<std::string> names_;
    std::vector<std::pair<long long, float>> dts_;  // the frame time from that frame on
    std::vector<std::pair<long long, std::pair<int, int>>> sizes_;
    std::vector<std::pair<long long, ScreenInsets>> insets_;  // the screen's safe insets from that frame on
    std::vector<std::pair<long long, float>> scales_;  // the time scale set before that frame
    long long frames_ = 0;
    std::optional<LevelStart> start_;
    long long first_ = 0;  // the file's number of the run's first frame
    std::vector<Checkpoint> checkpoints_;  // in frame order
    size_t checked_ = 0;
    long long lastEqual_ = 0;  // frames run at the last checkpoint that matched
    std::string divergence_;
};

}  // namespace engine
