#include "engine/core/prefs.h"

#include <cstdlib>
#include <cctype>
#include <sstream>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/input_file.h"
#include "engine/core/json_fwd.h"
#include "engine/core/json_nesting.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/core/one_line.h"

namespace engine {

namespace {
using Store = PrefsStore;
Store& store() { return Engine::CurrentFor("Prefs").prefs(); }

// Every change is written at once; a failed write is reported by the backend.
void Persist() { Prefs::Save(); }

}  // namespace

std::string Prefs::Encode(const std::map<std::string, std::string>& values) {
    std::string out;
    EncodeInto(values, out);
    return out;
}

void Prefs::EncodeInto(const std::map<std::string, std::string>& values, std::string& out) {
    out.assign(1, '{');
    for (auto& [k, v] : values) {
        if (out.size() > 1) out += ',';
        json_text::AppendString(out, k);
        out += ':';
        json_text::AppendString(out, v);
    }
    out += '}';
}

std::map<std::string, std::string> Prefs::Decode(const std::string& text, std::map<std::string, std::string>* rejected) {
    if (FirstTooDeep(text)) throw std::runtime_error("nested deeper than " + std::to_string(kMaxJsonNesting) + " levels");
    // A JSON reader stops at a NUL: what follows would be lost at the next save.
    if (size_t nul = text.find('\0'); nul != std::string::npos)
        throw std::runtime_error("not valid JSON: a NUL byte at byte " + std::to_string(nul));
    // Split by shape first, so that one bad entry can go aside alone while
    // the rest of the store is kept.
    std::map<std::string, std::string> out;
    std::map<std::string, std::string> bad;
    std::string value;
    for (const json_text::RawMember& m : json_text::SplitObject(text)) {
        // A key that isn't text is named by its bytes, escaped.
        std::string key = json_text::DecodeKey(m.key).value_or(Excerpt(m.key.substr(1, m.key.size() - 2), m.key.size()));
        if (out.count(key) || bad.count(key))
            throw std::runtime_error(OneLine("the key \"" + Excerpt(key) + "\" is given twice"));
        // Anything but a readable text (another kind of value, bytes that
        // aren't UTF-8, a bad escape, a number out of range) is one bad
        // entry, kept exactly as it was written.
        value.assign(m.value);
        Json v = Json::parse(value, nullptr, false);
        if (v.is_string()) out[key] = v.get<std::string>();
        else bad[key] = value;
    }
    if (!bad.empty() && !rejected)
        throw std::runtime_error(OneLine("the value of \"" + bad.begin()->first + "\" is not a text"));
    if (rejected)
        for (auto& [k, v] : bad) (*rejected)[k] = std::move(v);
    return out;
}

void Prefs::Open(std::unique_ptr<PrefsBackend> backend) {
    Store& s = store();
    s.values.clear();
    s.spare = {};
    s.cannotSave = false;
    s.backend = std::move(backend);
    if (!s.backend) return;
    std::optional<std::string> text;
    try {
        text = s.backend->Read();
    } catch (const std::exception& e) {
        // Whatever is there may hold the player's progress: never write over it.
        s.cannotSave = true;
        Log::Warning("preferences: cannot read " + s.backend->Describe() + " (" + e.what() +
                     "); playing on with defaults, and nothing is saved this run so the file stays as it is");
        return;
    }
    if (text) {
        std::map<std::string, std::string> rejected;
        try {
            s.values = Decode(*text, &rejected);
        } catch (const std::exception& e) {
            s.values.clear();
            std::string what = "preferences: " + s.backend->Describe() + " is unreadable (" + e.what() + "); ";
            try {
                Log::Warning(what + "kept it as " + s.backend->SetAside(*text) + " and started with empty preferences");
            } catch (const std::exception& copy) {
                // Without a copy the file is the only one: it must not be written over.
                s.cannotSave = true;
                Log::Warning(what + "started with empty preferences; no copy could be made (" + copy.what() +
                             "), so the file is left as it is and nothing is saved this run");
                return;
            }
        }
        for (auto& [key, value] : rejected) {
            std::string what = "preferences: the entry \"" + Excerpt(key) + "\" of " + s.backend->Describe() +
                               " is not a readable text; skipped it ";
            try {
                Log::Warning(OneLine(what + "(kept in " + s.backend->KeepCopy(key, value) + ") and kept the other entries"));
            } catch (const std::exception& copy) {
                s.cannotSave = true;
                Log::Warning(OneLine(what + "and kept the other entries; no copy of it could be made (" + copy.what() +
                                     "), so the file is left as it is and nothing is saved this run"));
                return;
            }
        }
    }
    std::string problem = s.backend->WriteProblem();
    if (!problem.empty()) {
        s.cannotSave = true;
        Log::Warning("preferences: progress cannot be saved: " + problem);
    }
}

bool Prefs::CanSave() { return !store().cannotSave; }

void Prefs::OpenMemory() { Open(nullptr); }

bool Prefs::HasKey(const std::string& key) { return store().values.count(key) > 0; }

std::string Prefs::GetString(const std::string& key, const std::string& fallback) {
    auto& v = store().values;
    auto it = v.find(key);
    return it == v.end() ? fallback : it->second;
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    auto& v = store().values;
    auto it = v.find(key);
    if (it == v.end()) {
        Store& s = store();
        if (!s.spare.empty() && s.spare.key() == key) {
            s.spare.mapped().assign(value);
            v.insert(std::move(s.spare));
        } else {
            v.emplace(key, value);
        }
    } else {
        if (it->second == value) return;
        // In place, with room to spare: a value that grows a little (a
        // number gaining a digit) is then written again without the heap.
        if (it->second.capacity() < value.size()) it->second.reserve(value.size() + 16);
        it->second.assign(value);
    }
    Persist();
}

void Prefs::Reserve(const std::string& key, size_t bytes) {
    Store& s = store();
    if (auto it = s.values.find(key); it != s.values.end()) {
        it->second.reserve(bytes);
    } else {
        if (s.spare.empty() || s.spare.key() != key) {
            std::map<std::string, std::string> one{{key, std::string()}};
            s.spare = one.extract(one.begin());
        }
        s.spare.mapped().reserve(bytes);
    }
    // The store's text with this entry, every quote of a stored record's
    // text escaped (a control character's six bytes would take more).
    size_t room = 2 * (key.size() + bytes) + 8;
    for (auto& [k, v] : s.values) room += 2 * (k.size() + v.size()) + 6;
    s.encoded.reserve(room);
}

int Prefs::GetInt(const std::string& key, int fallback) {
    if (!HasKey(key)) return fallback;
    try {
        return std::stoi(GetString(key));
    } catch (...) {
        return fallback;
    }
}
void Prefs::SetInt(const std::string& key, int value) { SetString(key, std::to_string(value)); }
float Prefs::GetFloat(const std::string& key, float fallback) {
    if (!HasKey(key)) return fallback;
    try {
        return std::stof(GetString(key));
    } catch (...) {
        return fallback;
    }
}
void Prefs::SetFloat(const std::string& key, float value) {
    std::ostringstream ss;
    ss.precision(9);
    ss << value;
    SetString(key, ss.str());
}

void Prefs::DeleteKey(const std::string& key) {
    if (store().values.erase(key)) Persist();
}

void Prefs::DeleteAll() {
    store().values.clear();
    Persist();
}

bool Prefs::Save() {
    Store& s = store();
    if (!s.backend) return true;
    if (s.cannotSave) return false;
    EncodeInto(s.values, s.encoded);
    return s.backend->Write(s.encoded);
}

const std::map<std::string, std::string>& Prefs::All() { return store().values; }

std::string Prefs::KeepCopy(const std::string& key, const std::string& text) {
    Store& s = store();
    if (s.backend) {
        try {
            return s.backend->KeepCopy(key, text);
        } catch (const std::exception& e) {
            // The text is still in the store's file; saving would drop it.
            s.cannotSave = true;
            return s.backend->Describe() + " itself (no copy could be made: " + e.what() +
                   "; nothing is saved this run, so it stays there)";
        }
    }
    // In memory only: keep it under a side key of the store itself.
    s.values[key + ".bad"] = text;
    return "the preference \"" + key + ".bad\"";
}

}  // namespace engine
