/*
 * Builds each event as one JSON object in a shared line of text and hands it to the sink, if one
 * is set. Begin empties the line and opens the object, Add appends string fields, and Emit adds
 * the time, closes the object and sends it, so they have to run in that order. The line, the sink
 * and the file error belong to the whole process, so events must not be built on two threads at
 * once.
 */
#include "engine/core/analytics.h"

#include <cmath>
#include <memory>

#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/time.h"

namespace engine {
namespace {
// Built at first use, so a call during static initialization finds it ready.
std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> s;
    return s;
}
std::string& fileError() {
    static std::string e;
    return e;
}
// The line being written: one buffer for the run, cleared and never freed,
// so that an event allocates nothing once a line as long has been written.
std::string& line() {
    static std::string l;
    return l;
}
void Begin(const char* event) {
    line().assign("{\"event\":");
    json_text::AppendString(line(), event);
}
void Add(const char* key, std::string_view value) {
    line() += ',';
    json_text::AppendString(line(), key);
    line() += ':';
    json_text::AppendString(line(), value);
}
void Emit() {
    // Milliseconds, so the text is the same on every run with the same frame times.
    line() += ",\"time\":";
    // Rounds to three decimals: 1.23456 becomes 1234.56, then 1235, then 1.235.
    json_text::AppendNumber(line(), std::round(Time::realtimeSinceStartup() * 1000.0) / 1000.0);
    line() += '}';
    // The sink gets the shared line itself and must copy what it wants to keep, since the next
    // event overwrites it.
    if (sink()) sink()(line());
}
}  // namespace

const char* Analytics::StatusName(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
    }
    return "?";
}

void Analytics::Initialize() {
    Begin("initialize");
    Emit();
}
void Analytics::DesignEvent(const std::string& name) {
    Begin("design");
    Add("name", name);
    Emit();
}
void Analytics::ProgressionEvent(ProgressionStatus status, const std::string& progression) {
    Begin("progression");
    Add("status", StatusName(status));
    Add("progression", progression);
    Emit();
}

void Analytics::SetSink(std::function<void(const std::string&)> s) { sink() = std::move(s); }

bool Analytics::OpenFile(const std::string& path) {
    fileError().clear();
    // Shared because std::function needs a copyable target; the stream lives as long as the sink
    // that captured it.
    auto out = std::make_shared<OutputStream>();
    if (!out->Open(path)) {
        fileError() = out->error();
        Log::Error("the analytics file " + out->error());
        // The sink set before stays in use.
        return false;
    }
    SetSink([out](const std::string& line) {
        if (!out->WriteLine(line) && fileError().empty()) {
            fileError() = out->error();
            Log::Error("the analytics file " + out->error());
        }
    });
    return true;
}

std::string Analytics::FileError() { return fileError(); }

}  // namespace engine
