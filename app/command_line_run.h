// The game as the command line asks for it, on the desktop or headless: the
// runner built from the options, the built-in player or scripted input, the
// level count that ends a run, and the dump at the end.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "app/level_tracker.h"
#include "app/options.h"
#include "engine/platform/runner.h"

// The assets folder: $CRUSH_ASSETS, else the nearest "assets" folder above
// the executable (`argv0`) that has the built-in scenes, else the source
// tree's.
std::string FindAssetRoot(const char* argv0);

class CommandLineRun {
public:
    explicit CommandLineRun(Options options);

    // Opens the log file, starts the runner and loads the scene; the errors
    // are written as they happen. 0 when ready, else the exit status: 2 for
    // a file that can't be used (log, analytics, scene, input script,
    // replay, or the file to record into), 1
    // without a window or without the offscreen context --screenshot needs.
    int Build(const std::string& assetRoot);
    // Plays to the end, writes the dump, shuts down. The exit status; a
    // replay whose run went another way than recorded: 4.
    int Run();

private:
    int LoadScene();
    int StartRecording();

    Options opt_;
    std::unique_ptr<engine::Runner> runner_;
    LevelTracker tracker_;
    std::unique_ptr<engine::ReplayPlayer> replay_;
    std::unique_ptr<std::ofstream> recordFile_;
    std::unique_ptr<engine::ReplayRecorder> recorder_;
    bool recordFailed_ = false;
};
