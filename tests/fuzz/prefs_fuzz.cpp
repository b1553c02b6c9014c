// The preference file, as the store reads it at start: the input is the whole
// text of prefs.json. Unreadable text is set aside with a one-line warning and
// the store starts empty; an entry that is not a text is skipped with a
// warning of its own; what is kept survives writing and reading back.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/engine.h"
#include "engine/core/prefs.h"
#include "fuzz_contract.h"
#include "fuzz_setup.h"

namespace {

constexpr const char* kFile = "prefs.json";

// The file backend without the disk: what was written stays readable.
class TextBackend : public engine::PrefsBackend {
public:
    explicit TextBackend(std::string text) : text_(std::move(text)) {}
    std::optional<std::string> Read() override { return text_; }
    bool Write(const std::string& text) override {
        text_ = text;
        return true;
    }
    std::string SetAside(const std::string&) override { return "prefs.json.bad"; }
    std::string KeepCopy(const std::string& key, const std::string&) override { return key + ".bad"; }
    std::string Describe() const override { return kFile; }

private:
    std::string text_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // The preference store belongs to an engine; a fresh one per input.
    engine::Engine eng;
    engine::LogCapture log;
    engine::Prefs::Open(std::make_unique<TextBackend>(text));
    auto values = engine::Prefs::All();
    size_t expectedWarnings = 1;
    try {
        std::map<std::string, std::string> rejected;
        if (engine::Prefs::Decode(text, &rejected) != values)
            fuzz::Broken("the store holds other values than the file", text);
        expectedWarnings = rejected.size();
    } catch (const std::runtime_error& e) {
        fuzz::ExpectOneLine(e.what());
        if (!values.empty()) fuzz::Broken("an unreadable file left values in the store", text);
    }
    for (const auto& line : log.lines()) {
        fuzz::ExpectOneLine(line.text);
        if (line.text.find(kFile) == std::string::npos) fuzz::Broken("a warning that does not name the file", line.text);
    }
    if (log.lines().size() != expectedWarnings)
        fuzz::Broken("not one warning for each thing of the file that was not kept", text);

    // Whatever was read is written and read back unchanged, and the typed
    // getters take any stored text.
    for (const auto& [key, value] : values) {
        engine::Prefs::GetInt(key, 7);
        engine::Prefs::GetFloat(key, 7);
    }
    if (!engine::Prefs::Save()) fuzz::Broken("saving to memory failed", text);
    engine::Prefs::Open(std::make_unique<TextBackend>(engine::Prefs::Encode(values)));
    if (engine::Prefs::All() != values) fuzz::Broken("values changed on the way through the file", text);
    return 0;
}
