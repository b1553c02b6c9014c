// Scripted input for tests and `--input FILE`: one event a line,
//   FRAME press X Y | FRAME move X Y | FRAME release | FRAME key NAME
// where FRAME is the 0-based frame the event is fed before, X and Y screen
// pixels (origin bottom left). Blank lines and lines starting with # are skipped.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace engine {

struct InputEvent {
    enum class Kind { Press, Move, Release, Key };
    int64_t frame = 0;
    Kind kind = Kind::Press;
    Vec2 pos;
    std::string key;
};

// Parses a script; throws std::runtime_error("NAME:LINE: problem") on a bad line.
std::vector<InputEvent> ParseInputScript(const std::string& text, const std::string& name);

// Feeds the events of each frame at the start of that frame.
class ScriptedInput : public Module {
public:
    ScriptedInput(Engine& engine, std::vector<InputEvent> events);
    const char* Name() const override { return "ScriptedInput"; }
    int Order() const override { return -100; }
    void BeginFrame() override;
    bool finished() const { return next_ >= events_.size(); }

private:
    std::vector<InputEvent> events_;
    size_t next_ = 0;
    Vec2 last_;
};

}  // namespace engine
