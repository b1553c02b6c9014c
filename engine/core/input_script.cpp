/*
 * Parses a text script of input events and plays it into the engine's InputState frame by frame.
 * InputScriptReader takes bounded lines from a stream and returns one validated event per Next();
 * a malformed line throws with the script name and line number. ScriptedInput keeps one event of
 * lookahead in pending_, filled by Advance() from either a reader or a ready-made list, and
 * BeginFrame hands over the events that are due. This works only because frame numbers never go
 * down, which Next() enforces.
 */
#include "engine/core/input_script.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "engine/core/input.h"
#include "engine/core/one_line.h"
#include "engine/core/time.h"

namespace engine {

InputScriptReader::InputScriptReader(std::unique_ptr<std::istream> in, std::string name)
    : in_(std::move(in)), name_(std::move(name)) {}

void InputScriptReader::Fail(const std::string& problem) const {
    throw std::runtime_error(OneLine(name_ + ":" + std::to_string(lineNo_) + ": " + problem));
}

// The extra byte in the buffer holds the terminating null, so a line of exactly kMaxInputLine
// bytes still fits. A last line without a newline is returned as usual, and the call after it
// returns false.
bool InputScriptReader::ReadLine(std::string& line) {
    char buf[kMaxInputLine + 1];
    in_->getline(buf, sizeof buf);
    const auto n = static_cast<size_t>(in_->gcount());
    // Tested before fail(), which is also true when the stream is bad and would report a read
    // error as a long line.
    if (in_->bad()) {
        ++lineNo_;
        Fail(std::string("cannot read the file: ") + std::strerror(errno));
    }
    if (in_->fail()) {
        if (n == 0 && in_->eof()) return false;
        ++lineNo_;
        // The buffer filled before the end of the line.
        Fail("a line longer than " + std::to_string(kMaxInputLine) + " bytes: \"" +
             Excerpt(std::string_view(buf, n)) + "\"");
    }
    ++lineNo_;
    // gcount counts the newline when one ended the line.
    line.assign(buf, in_->eof() ? n : n - 1);
    // Scripts saved with CRLF line ends leave a carriage return here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::optional<InputEvent> InputScriptReader::Next() {
    std::string line;
    while (ReadLine(line)) {
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream ls(line);
        InputEvent e;
        std::string verb;
        if (!(ls >> e.frame) || e.frame < 0)
            Fail("expected a frame number first, got \"" + Excerpt(line) + "\"");
        if (!(ls >> verb)) Fail("expected press, move, release or key after the frame number");
        if (verb == "press" || verb == "move") {
            e.kind = verb == "press" ? InputEvent::Kind::Press : InputEvent::Kind::Move;
            if (!(ls >> e.pos.x >> e.pos.y)) Fail("expected two pixel coordinates after " + verb);
        } else if (verb == "release") {
            e.kind = InputEvent::Kind::Release;
        } else if (verb == "key") {
            e.kind = InputEvent::Kind::Key;
            if (!(ls >> e.key)) Fail("expected a key name after key");
        } else {
            Fail("unknown event \"" + Excerpt(verb) + "\" (expected press, move, release or key)");
        }
        std::string extra;
        if (ls >> extra) Fail("unexpected \"" + Excerpt(extra) + "\" at the end of the line");
        // BeginFrame looks at the front event only, so an event with a lower frame would sit
        // behind later ones and be fed late. Equal frames are fine and keep their order in the
        // script.
        if (e.frame < lastFrame_) Fail("frame numbers must not go down");
        lastFrame_ = e.frame;
        return e;
    }
    return std::nullopt;
}

// The events are dropped as they are read; what counts is whether Next() throws.
void CheckInputScript(std::unique_ptr<std::istream> in, const std::string& name) {
    InputScriptReader reader(std::move(in), name);
    while (reader.Next()) {
    }
}

std::vector<InputEvent> ParseInputScript(const std::string& text, const std::string& name) {
    InputScriptReader reader(std::make_unique<std::istringstream>(text), name);
    std::vector<InputEvent> out;
    while (auto e = reader.Next()) out.push_back(std::move(*e));
    return out;
}

ScriptedInput::ScriptedInput(Engine& engine, std::vector<InputEvent> events)
    : Module(engine), events_(std::move(events)) {
    // Loading the first event here makes finished() right before the first frame: an empty script
    // is finished at once.
    Advance();
}

ScriptedInput::ScriptedInput(Engine& engine, std::unique_ptr<InputScriptReader> reader)
    : Module(engine), reader_(std::move(reader)) {
    Advance();
}

// With a reader, the next line is parsed only now, so a bad line throws in the middle of a run
// unless CheckInputScript went over the script first.
void ScriptedInput::Advance() {
    if (reader_)
        pending_ = reader_->Next();
    else if (next_ < events_.size())
        pending_ = std::move(events_[next_++]);
    else
        pending_.reset();
}

void ScriptedInput::BeginFrame() {
    // The clock's frame count was already advanced for this frame.
    int64_t frame = engine().clock().frameCount() - 1;
    InputState& in = engine().input();
    // With a frame count of 1 the frame is 0, so events marked 0 go in first. Using <= also feeds
    // events whose frame has already passed.
    while (pending_ && pending_->frame <= frame) {
        // Taken out before Advance() overwrites pending_.
        const InputEvent e = std::move(*pending_);
        Advance();
        switch (e.kind) {
            case InputEvent::Kind::Press: last_ = e.pos; in.PointerDown(e.pos); break;
            case InputEvent::Kind::Move: last_ = e.pos; in.PointerMove(e.pos); break;
            // A release has no coordinates in the script, so it happens where the last press or
            // move left the pointer.
            case InputEvent::Kind::Release: in.PointerUp(last_); break;
            case InputEvent::Kind::Key:
                // A key event is a whole tap, down and up within one frame.
                in.KeyDown(e.key);
                in.KeyUp(e.key);
                break;
        }
    }
}

}  // namespace engine
