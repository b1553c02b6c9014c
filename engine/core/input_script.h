// Scripted input for tests and `--input FILE`: one event a line,
//   FRAME press X Y | FRAME move X Y | FRAME release | FRAME key NAME
// where FRAME is the 0-based frame the event is fed before, X and Y screen
// pixels (origin bottom left). Blank lines and lines starting with # are skipped.
//
// A script is read from a stream as it is played, one line at a time (lines
// are at most kMaxInputLine bytes), so a script of any length takes the same
// little memory.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/input_file.h"
#include "engine/core/math.h"

namespace engine {

struct InputEvent {
    enum class Kind { Press, Move, Release, Key };
    int64_t frame = 0;
    Kind kind = Kind::Press;
    Vec2 pos;
    std::string key;
};

inline constexpr size_t kMaxInputLine = 4096;
// Largest script file read, in bytes (most of a day of play at an event every frame).
inline constexpr uint64_t kInputScriptLimit = 64 * kMiB;

// Reads the events of a script in order. The errors are std::runtime_error
// "NAME:LINE: problem", quoting at most a short escaped excerpt of the line.
class InputScriptReader {
public:
    // `in` is read only as far as Next() needs; it is kept until destruction.
    InputScriptReader(std::unique_ptr<std::istream> in, std::string name);
    // The next event, or nullopt at the end of the script.
    std::optional<InputEvent> Next();

private:
    [[noreturn]] void Fail(const std::string& problem) const;
    bool ReadLine(std::string& line);

    std::unique_ptr<std::istream> in_;
    std::string name_;
    long long lineNo_ = 0;
    int64_t lastFrame_ = 0;
};

// Reads a script through to its end (the first bad line throws), holding
// one line at a time: the check before a run.
void CheckInputScript(std::unique_ptr<std::istream> in, const std::string& name);
// The whole script as events (tests and short scripts).
std::vector<InputEvent> ParseInputScript(const std::string& text, const std::string& name);

// Feeds the events of each frame at the start of that frame, reading the
// script as the frames reach it.
class ScriptedInput : public Module {
public:
    ScriptedInput(Engine& engine, std::vector<InputEvent> events);
    ScriptedInput(Engine& engine, std::unique_ptr<InputScriptReader> reader);
    const char* Name() const override { return "ScriptedInput"; }
    int Order() const override { return -100; }
    void BeginFrame() override;
    bool finished() const { return !pending_; }

private:
    void Advance();

    std::vector<InputEvent> events_;
    size_t next_ = 0;
    std::unique_ptr<InputScriptReader> reader_;
    std::optional<InputEvent> pending_;
    Vec2 last_;
};

}  // namespace engine
