#include "engine/core/log.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace engine {
namespace {
struct Sinks {
    LogLevel console = LogLevel::Info;
    std::ofstream file;
    std::vector<LogCapture*> captures;
};
Sinks& sinks() {
    static Sinks s;
    return s;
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

void Log::Write(LogLevel level, const std::string& msg) {
    Sinks& s = sinks();
    std::string line = std::string("[") + LevelName(level) + "] " + msg;
    if (level >= s.console) std::cerr << line << '\n';
    if (s.file.is_open()) {
        s.file << line << '\n';
        s.file.flush();
    }
    for (LogCapture* c : s.captures) c->lines_.push_back({level, msg});
}

void Log::SetConsoleLevel(LogLevel level) { sinks().console = level; }

bool Log::OpenFile(const std::string& path) {
    Sinks& s = sinks();
    s.file.close();
    s.file.clear();
    s.file.open(path, std::ios::out | std::ios::trunc);
    if (!s.file.is_open()) {
        Warning("cannot open the log file " + path);
        return false;
    }
    return true;
}

void Log::CloseFile() { sinks().file.close(); }

LogCapture::LogCapture() { sinks().captures.push_back(this); }
LogCapture::~LogCapture() {
    auto& c = sinks().captures;
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i] == this) {
            c.erase(c.begin() + static_cast<long>(i));
            break;
        }
}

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
