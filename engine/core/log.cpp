#include "engine/core/log.h"

#include <cstdio>

#include "engine/core/output_file.h"

namespace engine {
namespace {
struct Sinks {
    LogLevel console = LogLevel::Info;
    OutputStream file;
    bool fileErrorSaid = false;
    // Not owned: each capture adds itself when constructed and takes itself out when destroyed.
    std::vector<LogCapture*> captures;
};
Sinks& sinks() {
    static Sinks s;
    return s;
}

// One line to the console's error stream; what the program wrote to its
// standard output before comes out first (as std::cerr, tied to std::cout,
// has it). C's stream, not std::cerr: that one alone brought the C++
// standard streams and their locale tables (about 30 KB with gzip) into the
// web page.
void ToConsole(const std::string& line) {
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}
}  // namespace

const char* Log::LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

bool Log::Wants(LogLevel level) {
    const Sinks& s = sinks();
    // The console level limits the console alone; an open file or a live capture takes lines of
    // every level.
    return level >= s.console || s.file.isOpen() || !s.captures.empty();
}

void Log::Write(LogLevel level, const std::string& msg) {
    Sinks& s = sinks();
    if (!Wants(level)) return;
    // Built in memory kept from the last line, so a line that is no longer
    // than the longest before it takes nothing from the heap.
    static thread_local std::string line;
    line.assign("[").append(LevelName(level)).append("] ").append(msg);
    if (level >= s.console) ToConsole(line);
    if (s.file.isOpen() && !s.file.WriteLine(line) && !s.fileErrorSaid) {
        // Said on the console only: the file is what failed.
        s.fileErrorSaid = true;
        ToConsole("[error] the log file " + s.file.error());
    }
    for (LogCapture* c : s.captures) c->lines_.push_back({level, msg});
}

void Log::SetConsoleLevel(LogLevel level) { sinks().console = level; }

bool Log::OpenFile(const std::string& path) {
    Sinks& s = sinks();
    s.fileErrorSaid = false;
    if (!s.file.Open(path)) {
        // The message needs the reason held by the stream, so it is logged before the stream is
        // replaced by a fresh one.
        Error("the log file " + s.file.error());
        s.file = OutputStream();
        return false;
    }
    return true;
}

void Log::CloseFile() {
    Sinks& s = sinks();
    s.file.Close();
    if (s.file.failed() && !s.fileErrorSaid) {
        s.fileErrorSaid = true;
        ToConsole("[error] the log file " + s.file.error());
    }
}

std::string Log::FileError() { return sinks().file.error(); }

LogCapture::LogCapture() { sinks().captures.push_back(this); }
LogCapture::~LogCapture() {
    auto& c = sinks().captures;
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i] == this) {
            c.erase(c.begin() + static_cast<long>(i));
            break;
        }
}

// Matches this level exactly: a search for a Warning does not find the same text logged as an
// Error.
bool LogCapture::Contains(const std::string& text, LogLevel level) const {
    for (auto& l : lines_)
        if (l.level == level && l.text.find(text) != std::string::npos) return true;
    return false;
}
bool LogCapture::Contains(const std::string& text) const {
    for (auto& l : lines_)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
