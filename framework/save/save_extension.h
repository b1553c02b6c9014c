// Moves records between memory and the preference store as compact JSON.
//
// T is a reflected record (ENGINE_RECORD) with public fields. Save takes the
// value first and the key second; Load and Override take the key first.
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/json_record.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"

namespace Brastel {

class SaveExtension {
public:
    // Members the stored text had that T doesn't know (a newer or an older
    // save) are written again after T's own, as they were read.
    template <class T>
    static void Save(const T& value, const std::string& id) {
        std::string& text = Text();
        Compose(value, id, text);
        engine::Prefs::SetString(id, text);
    }

    // Readies a later Save of a record like `value` under `id` (call it
    // while loading): the record's text buffer and the store's room for it
    // are made now, so that the save allocates nothing unless its text
    // outgrows this one by more than kSaveRoom bytes.
    template <class T>
    static void PrepareSave(const T& value, const std::string& id) {
        std::string& text = Text();
        Compose(value, id, text);
        text.reserve(text.size() + kSaveRoom);
        engine::Prefs::Reserve(id, text.capacity());
    }
    static constexpr size_t kSaveRoom = 32;

    // A new T read from the stored text, or `defaultValue` itself when the key
    // is absent. Unreadable text: handled as in Override, on a fresh T.
    template <class T>
    static std::shared_ptr<T> Load(const std::string& id, std::shared_ptr<T> defaultValue) {
        if (!engine::Prefs::HasKey(id)) return defaultValue;
        auto fresh = std::make_shared<T>();
        Override(id, *fresh);
        return fresh;
    }

    // Reads the stored text into `value`: members present replace fields, the
    // others keep their values. Returns `value` itself in every case. Text that
    // is not readable as T, or that gives a record T::Unplayable() refuses,
    // leaves `value` as it was, is kept beside the store (one copy per
    // distinct text), and is reported with a warning naming the key. Members
    // of a readable text that T doesn't know are kept for the next Save
    // under `id`.
    template <class T>
    static T& Override(const std::string& id, T& value) {
        Unknown().erase(id);
        if (!engine::Prefs::HasKey(id)) return value;
        std::string text = engine::Prefs::GetString(id);
        T read = value;
        std::string problem;
        try {
            engine::JsonRecord::Overwrite(text, read);
            if constexpr (requires { { read.Unplayable() } -> std::convertible_to<std::string>; })
                problem = read.Unplayable();
        } catch (const engine::JsonRecordError& e) {
            problem = e.what();
        }
        if (problem.empty()) {
            if (std::string rest = engine::JsonRecord::UnknownMembers<T>(text); !rest.empty())
                Unknown()[id] = std::move(rest);
            value = std::move(read);
            return value;
        }
        std::string kept = engine::Prefs::KeepCopy(id, text);
        engine::Log::Warning("saved data under \"" + id + "\" is unreadable (" + problem +
                             "); starting from defaults, the old text is kept in " + kept);
        return value;
    }

private:
    template <class T>
    static void Compose(const T& value, const std::string& id, std::string& text) {
        engine::JsonRecord::WriteJson(value, text);
        auto it = Unknown().find(id);
        if (it == Unknown().end()) return;
        text.pop_back();  // the record's closing brace
        text += it->second;
        text += '}';
    }
    // A record's text on its way to the store: kept for the run.
    static std::string& Text() {
        static std::string text;
        return text;
    }
    // Per key, the members of the last text read there that its record
    // doesn't know (",\"NAME\":VALUE..."), kept for the next save. They came
    // from the current engine's store, so they are that engine's to keep.
    struct UnknownMembers final : engine::EngineService {
        std::map<std::string, std::string, std::less<>> byKey;
    };
    static std::map<std::string, std::string, std::less<>>& Unknown() {
        return engine::Engine::CurrentFor("SaveExtension").Service<UnknownMembers>().byKey;
    }
};

}  // namespace Brastel
