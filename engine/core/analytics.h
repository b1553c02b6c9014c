// Analytics events of the game, written as JSON lines to a sink the app
// chooses (none by default). Calls return at once and report nothing back.
//
//   {"event":"initialize"}
//   {"event":"design","name":"game start"}
//   {"event":"progression","status":"start","progression":"0"}
// Each line also carries "time": real seconds since start (repeatable with a
// fixed frame time). The sink is each engine's own (Engine::analytics()); the
// static Analytics works on the current engine's.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

enum class ProgressionStatus { Start, Complete, Fail };

// The analytics of the current engine (Engine::Current()); each call but
// StatusName throws std::logic_error when there is no engine.
class Analytics {
public:
    static void Initialize();
    static void DesignEvent(const std::string& name);
    static void ProgressionEvent(ProgressionStatus status, const std::string& progression);

    // Where lines go; empty: nowhere.
    static void SetSink(std::function<void(const std::string& line)> sink);
    // Writes lines to a file from its start; false (and an error line) when
    // it can't be opened. A write that fails later is logged once. The file
    // stays open until the sink is replaced or the engine goes.
    static bool OpenFile(const std::string& path);
    // "PATH: reason" once the file of OpenFile failed, else "".
    static std::string FileError();
    static const char* StatusName(ProgressionStatus s);
};

// One engine's analytics: where its lines go.
class AnalyticsState {
public:
    // `realSeconds` is the engine's real time since start, for the line's "time".
    void Initialize(double realSeconds);
    void DesignEvent(const std::string& name, double realSeconds);
    void ProgressionEvent(ProgressionStatus status, const std::string& progression, double realSeconds);
    void SetSink(std::function<void(const std::string& line)> sink) { sink_ = std::move(sink); }
    bool OpenFile(const std::string& path);
    const std::string& fileError() const { return fileError_; }

private:
    void Begin(const char* event);
    void Add(const char* key, std::string_view value);
    void Emit(double realSeconds);

    std::function<void(const std::string&)> sink_;
    std::string fileError_;
    // The line being written: cleared and never freed, so that an event
    // allocates nothing once a line as long has been written.
    std::string line_;
};

}  // namespace engine
