// The scripted-input file of --input: events in frame order, or an error
// "NAME:LINE: problem" on one line.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/input_script.h"
#include "fuzz_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = "input.txt";
    // The input has no terminating NUL and may contain NUL bytes, so the length is passed along.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<engine::InputEvent> events;
    try {
        // Only std::runtime_error counts as a rejection; any other exception escapes and ends the
        // run.
        events = engine::ParseInputScript(text, name);
    } catch (const std::runtime_error& e) {
        fuzz::ExpectFileError(e.what(), name);
        return 0;
    }
    // Starting at zero also catches a negative first frame; several events may share one frame.
    int64_t last = 0;
    for (const auto& e : events) {
        if (e.frame < last) fuzz::Broken("frames out of order", text);
        last = e.frame;
        if (!std::isfinite(e.pos.x) || !std::isfinite(e.pos.y)) fuzz::Broken("a position that is not a number", text);
        if (e.kind == engine::InputEvent::Kind::Key && e.key.empty()) fuzz::Broken("a key event without a key", text);
    }
    return 0;
}
