#include "engine/core/input_script.h"

#include <sstream>
#include <stdexcept>

#include "engine/core/input.h"
#include "engine/core/one_line.h"
#include "engine/core/time.h"

namespace engine {

std::vector<InputEvent> ParseInputScript(const std::string& text, const std::string& name) {
    std::vector<InputEvent> out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        throw std::runtime_error(OneLine(name + ":" + std::to_string(lineNo) + ": " + what));
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream ls(line);
        InputEvent e;
        std::string verb;
        if (!(ls >> e.frame) || e.frame < 0) fail("expected a frame number first, got \"" + line + "\"");
        if (!(ls >> verb)) fail("expected press, move, release or key after the frame number");
        if (verb == "press" || verb == "move") {
            e.kind = verb == "press" ? InputEvent::Kind::Press : InputEvent::Kind::Move;
            if (!(ls >> e.pos.x >> e.pos.y)) fail("expected two pixel coordinates after " + verb);
        } else if (verb == "release") {
            e.kind = InputEvent::Kind::Release;
        } else if (verb == "key") {
            e.kind = InputEvent::Kind::Key;
            if (!(ls >> e.key)) fail("expected a key name after key");
        } else {
            fail("unknown event \"" + verb + "\" (expected press, move, release or key)");
        }
        std::string extra;
        if (ls >> extra) fail("unexpected \"" + extra + "\" at the end of the line");
        if (!out.empty() && e.frame < out.back().frame) fail("frame numbers must not go down");
        out.push_back(e);
    }
    return out;
}

ScriptedInput::ScriptedInput(Engine& engine, std::vector<InputEvent> events)
    : Module(engine), events_(std::move(events)) {}

void ScriptedInput::BeginFrame() {
    // The clock's frame count was already advanced for this frame.
    int64_t frame = engine().clock().frameCount() - 1;
    InputState& in = engine().input();
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const InputEvent& e = events_[next_++];
        switch (e.kind) {
            case InputEvent::Kind::Press: last_ = e.pos; in.PointerDown(e.pos); break;
            case InputEvent::Kind::Move: last_ = e.pos; in.PointerMove(e.pos); break;
            case InputEvent::Kind::Release: in.PointerUp(last_); break;
            case InputEvent::Kind::Key:
                in.KeyDown(e.key);
                in.KeyUp(e.key);
                break;
        }
    }
}

}  // namespace engine
