// Analytics events of the game, written as JSON lines to a sink the app
// chooses (none by default). Calls return at once and report nothing back.
//
//   {"event":"initialize"}
//   {"event":"design","name":"game start"}
//   {"event":"progression","status":"start","progression":"0"}
// Each line also carries "time": real seconds since start (repeatable with a
// fixed frame time).
#pragma once

#include <functional>
#include <string>

namespace engine {

enum class ProgressionStatus { Start, Complete, Fail };

class Analytics {
public:
    static void Initialize();
    static void DesignEvent(const std::string& name);
    static void ProgressionEvent(ProgressionStatus status, const std::string& progression);

    // Where lines go; empty: nowhere.
    static void SetSink(std::function<void(const std::string& line)> sink);
    // Writes lines to a file from its start; false (and an error line) when
    // it can't be opened. A write that fails later is logged once.
    static bool OpenFile(const std::string& path);
    // "PATH: reason" once the file of OpenFile failed, else "".
    static std::string FileError();
    static const char* StatusName(ProgressionStatus s);
};

}  // namespace engine
