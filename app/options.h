// Command-line options of the crush executable.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/one_line.h"

struct Options {
    bool headless = false;
    std::optional<long long> frames;  // stop after this many frames
    std::optional<float> dt;          // fixed frame time in seconds
    unsigned long long seed = 0;
    bool seedGiven = false;
    int width = 0, height = 0;  // 0: the platform's default
    std::string input, prefs, log, dump, scene, screenshot, analytics;
    std::string record, replay;  // replay files (engine/host/replay.h)
    bool window = false;         // a replay is shown in a window
    bool autoplay = false;
    std::optional<int> levels;
    bool help = false;
    bool version = false;  // print the build identity and exit
    bool schema = false;             // write the scene files' JSON Schema instead of playing
    std::vector<std::string> check;  // load these scene and template files instead of playing
};

// A bad command line: the message is one line without the program name
// (an argument quoted in it has its line breaks escaped).
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(engine::OneLine(message)) {}
};

Options ParseOptions(const std::vector<std::string>& args);
const char* UsageText();
