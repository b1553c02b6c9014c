// The engine's log: levels debug, info, warning, error; to standard error,
// an optional file, and any capture a test installs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    static void Debug(const std::string& msg) { Write(LogLevel::Debug, msg); }
    static void Info(const std::string& msg) { Write(LogLevel::Info, msg); }
    static void Warning(const std::string& msg) { Write(LogLevel::Warning, msg); }
    static void Error(const std::string& msg) { Write(LogLevel::Error, msg); }
    static void Write(LogLevel level, const std::string& msg);
    // Whether a line of `level` goes anywhere (the console, a file, a
    // capture): lines written every frame check first, so that they build
    // no text when nobody reads it.
    static bool Wants(LogLevel level);

    // Lines below this level are not written to standard error (files get all but debug).
    static void SetConsoleLevel(LogLevel level);
    // Writes to `path` from its start; false (and an error line) when it
    // can't be opened. A later write that fails is said once, on the console.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    // "PATH: reason" once writing the log file failed, else "".
    static std::string FileError();
    static const char* LevelName(LogLevel l);
};

// Collects log lines while alive (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    struct Line {
        LogLevel level;
        std::string text;
    };
    const std::vector<Line>& lines() const { return lines_; }
    bool Contains(const std::string& text, LogLevel level) const;
    bool Contains(const std::string& text) const;
    void Clear() { lines_.clear(); }

private:
    friend class Log;
    std::vector<Line> lines_;
};

}  // namespace engine
