// Command-line options of the crush executable.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct Options {
    bool headless = false;
    std::optional<long long> frames;  // stop after this many frames
    std::optional<float> dt;          // fixed frame time in seconds
    unsigned long long seed = 0;
    bool seedGiven = false;
    int width = 0, height = 0;  // 0: the platform's default
    std::string input, prefs, log, dump, scene, screenshot, analytics;
    std::string record, replay;  // replay files (engine/platform/replay.h)
    bool window = false;         // a replay is shown in a window
    bool autoplay = false;
    std::optional<int> levels;
    bool help = false;
};

// A bad command line: the message is one line without the program name.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options ParseOptions(const std::vector<std::string>& args);
const char* UsageText();
