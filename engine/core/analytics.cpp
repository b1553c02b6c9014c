#include "engine/core/analytics.h"

#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/time.h"

namespace engine {
namespace {
std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> s;
    return s;
}
std::string& fileError() {
    static std::string e;
    return e;
}
void Emit(nlohmann::ordered_json j) {
    // Milliseconds, so the text is the same on every run with the same frame times.
    j["time"] = std::round(Time::realtimeSinceStartup() * 1000.0) / 1000.0;
    if (sink()) sink()(j.dump());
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

void Analytics::Initialize() { Emit({{"event", "initialize"}}); }
void Analytics::DesignEvent(const std::string& name) { Emit({{"event", "design"}, {"name", name}}); }
void Analytics::ProgressionEvent(ProgressionStatus status, const std::string& progression) {
    Emit({{"event", "progression"}, {"status", StatusName(status)}, {"progression", progression}});
}

void Analytics::SetSink(std::function<void(const std::string&)> s) { sink() = std::move(s); }

bool Analytics::OpenFile(const std::string& path) {
    fileError().clear();
    auto out = std::make_shared<OutputStream>();
    if (!out->Open(path)) {
        fileError() = out->error();
        Log::Error("the analytics file " + out->error());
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
