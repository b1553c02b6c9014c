/*
 * Builds one line of JSON text per event and hands it to the engine's sink. Begin restarts line_,
 * Add appends string fields, and Emit closes the object and delivers it, so an event runs them in
 * that order. The static Analytics functions find the current engine, read its real time and pass
 * the event on to that engine's AnalyticsState.
 */
#include "engine/core/analytics.h"

#include <cmath>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"

namespace engine {

void AnalyticsState::Begin(const char* event) {
    line_.assign("{\"event\":");
    json_text::AppendString(line_, event);
}

void AnalyticsState::Add(const char* key, std::string_view value) {
    line_ += ',';
    json_text::AppendString(line_, key);
    line_ += ':';
    json_text::AppendString(line_, value);
}

void AnalyticsState::Emit(double realSeconds) {
    // Milliseconds, so the text is the same on every run with the same frame times.
    line_ += ",\"time\":";
    // For example, 1.23456 becomes round(1234.56) / 1000 = 1.235.
    json_text::AppendNumber(line_, std::round(realSeconds * 1000.0) / 1000.0);
    line_ += '}';
    // With no sink the line is built and dropped. The sink gets line_ itself, which the next event
    // overwrites, so a sink that keeps the text must copy it.
    if (sink_) sink_(line_);
}

void AnalyticsState::Initialize(double realSeconds) {
    Begin("initialize");
    Emit(realSeconds);
}

void AnalyticsState::DesignEvent(const std::string& name, double realSeconds) {
    Begin("design");
    Add("name", name);
    Emit(realSeconds);
}

void AnalyticsState::ProgressionEvent(ProgressionStatus status, const std::string& progression,
                                      double realSeconds) {
    Begin("progression");
    Add("status", Analytics::StatusName(status));
    Add("progression", progression);
    Emit(realSeconds);
}

bool AnalyticsState::OpenFile(const std::string& path) {
    fileError_.clear();
    // Shared because std::function needs a callable that can be copied, which a captured
    // unique_ptr would prevent.
    auto out = std::make_shared<OutputStream>();
    if (!out->Open(path)) {
        // The sink set before stays in place when opening fails.
        fileError_ = out->error();
        Log::Error("the analytics file " + out->error());
        return false;
    }
    // The sink lives in this state, so the state outlives every call of it.
    SetSink([this, out](const std::string& line) {
        // Later lines are still tried after a failure; a filled fileError_ keeps them from logging
        // again.
        if (!out->WriteLine(line) && fileError_.empty()) {
            fileError_ = out->error();
            Log::Error("the analytics file " + out->error());
        }
    });
    return true;
}

namespace {
Engine& engineFor() { return Engine::CurrentFor("Analytics"); }
double RealSeconds(Engine& e) { return e.clock().realtimeSinceStartup(); }
}  // namespace

const char* Analytics::StatusName(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
    }
    // Reached only by a value cast from outside the enum.
    return "?";
}

void Analytics::Initialize() {
    Engine& e = engineFor();
    e.analytics().Initialize(RealSeconds(e));
}

void Analytics::DesignEvent(const std::string& name) {
    Engine& e = engineFor();
    e.analytics().DesignEvent(name, RealSeconds(e));
}

void Analytics::ProgressionEvent(ProgressionStatus status, const std::string& progression) {
    Engine& e = engineFor();
    e.analytics().ProgressionEvent(status, progression, RealSeconds(e));
}

void Analytics::SetSink(std::function<void(const std::string&)> s) { engineFor().analytics().SetSink(std::move(s)); }

bool Analytics::OpenFile(const std::string& path) { return engineFor().analytics().OpenFile(path); }

std::string Analytics::FileError() { return engineFor().analytics().fileError(); }

}  // namespace engine
