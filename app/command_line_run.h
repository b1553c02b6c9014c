// The game as the command line asks for it, on the desktop or headless: the
// runner built from the options, the built-in player or scripted input, the
// level count that ends a run, and the dump at the end.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "app/level_tracker.h"
#include "app/options.h"
#include "engine/host/runner.h"

// The assets folder: $CRUSH_ASSETS; else share/crush/assets beside the
// executable's folder (an installed game: <prefix>/bin/crush); else, for a
// program of the build tree, the source tree's. Each candidate must hold the
// built-in scenes. None: "" and *error says where it looked and names the
// variable. `argv0` serves only where the system can't name the running file.
std::string FindAssetRoot(const char* argv0, std::string* error);

class CommandLineRun {
public:
    // Frames a headless --levels run without --frames plays at most, so a
    // stuck run ends (four hours at 60 frames a second).
    static constexpr long long kLevelsFrameCap = 60LL * 60 * 60 * 4;

    explicit CommandLineRun(Options options, long long levelsFrameCap = kLevelsFrameCap);

    // Checks that every output can be written, opens the log file, starts
    // the runner and loads the scene; the errors are written as they happen.
    // 0 when ready, else the exit status: 2 for a file that can't be used
    // (an output, the scene, the input script, the replay), 1 without a window or
    // without the offscreen context --screenshot needs.
    int Build(const std::string& assetRoot);
    // Plays to the end, writes the dump, shuts down. The exit status: 0; 1
    // when a frame failed or the game never started; 2 when an output could
    // not be written (the run stops there); 3 when fewer levels finished
    // than --levels asked for (the line says when the frame cap ended it);
    // 4 when a replay's run went another way than recorded.
    int Run();
    // After a successful Build: the runner, to step frames one at a time
    // (benchmarks) instead of Run.
    engine::Runner& runner() { return *runner_; }

private:
    int LoadScene();
    int StartRecording();
    // "PATH: reason" of the first output that failed during the run, or "".
    std::string OutputError() const;

    Options opt_;
    long long levelsFrameCap_;
    std::unique_ptr<engine::Runner> runner_;
    LevelTracker tracker_;
    std::unique_ptr<engine::ReplayPlayer> replay_;
    // The scene list a replay names (an asset path), played when no --scene is given.
    std::string replayScene_;
    std::unique_ptr<std::ofstream> recordFile_;
    std::unique_ptr<engine::ReplayRecorder> recorder_;
    bool recordFailed_ = false;
    bool startFailed_ = false;  // a headless game that never started: a failed run, not an empty one
};
