// The stored "saveKey" text, read the way the player-data installer reads it
// at every scene load: into a fresh record, members present replacing fields.
// Unreadable text leaves the record fresh, is kept aside and warned about on
// one line naming the key; readable text gives a record that writes back to
// text reading the same. The same text is also read as the per-scene game
// record, whose fields cover more kinds of value.
#include <cstdint>
#include <string>

#include "engine/core/json_record.h"
#include "engine/core/log.h"
#include "engine/core/engine.h"
#include "engine/core/prefs.h"
#include "framework/records.h"
#include "framework/save/player_data_installer.h"
#include "framework/save/save_extension.h"
#include "fuzz_contract.h"
#include "fuzz_setup.h"

namespace {

template <class T>
void ReadBack(const std::string& text) {
    T fresh{};
    const std::string before = engine::JsonRecord::ToJson(fresh);
    T r{};
    try {
        engine::JsonRecord::Overwrite(text, r);
    } catch (const engine::JsonRecordError& e) {
        fuzz::ExpectOneLine(e.what());
        if (engine::JsonRecord::ToJson(r) != before) fuzz::Broken("a failed read changed the record", text);
        return;
    }
    const std::string written = engine::JsonRecord::ToJson(r);
    T again{};
    try {
        engine::JsonRecord::Overwrite(written, again);
    } catch (const engine::JsonRecordError& e) {
        fuzz::Broken("the record's own text does not read back", written + " (" + e.what() + ")");
    }
    if (engine::JsonRecord::ToJson(again) != written) fuzz::Broken("the record changed on the way through text", written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string key = Brastel::PlayerDataInstaller::saveKey;
    std::string text(reinterpret_cast<const char*>(data), size);
    // The preference store belongs to an engine; a fresh one per input.
    engine::Engine eng;
    engine::Prefs::OpenMemory();
    engine::Prefs::SetString(key, text);
    engine::LogCapture log;
    Brastel::PlayerData record;
    Brastel::PlayerData& got = Brastel::SaveExtension::Override(key, record);
    if (&got != &record) fuzz::Broken("Override returned another record", text);
    for (const auto& line : log.lines()) {
        fuzz::ExpectOneLine(line.text);
        if (line.text.find("\"" + key + "\"") == std::string::npos) fuzz::Broken("a warning that does not name the key", line.text);
        if (engine::Prefs::GetString(key) != text) fuzz::Broken("the unreadable text was not left in place", text);
    }
    if (!log.lines().empty() && engine::JsonRecord::ToJson(record) != engine::JsonRecord::ToJson(Brastel::PlayerData{}))
        fuzz::Broken("unreadable text changed the record", text);
    Brastel::SaveExtension::Load<Brastel::PlayerData>(key, nullptr);

    ReadBack<Brastel::PlayerData>(text);
    ReadBack<Brastel::GameData>(text);
    return 0;
}
