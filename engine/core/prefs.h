// The preference store: text keys to text values that persist between runs.
//
// On the desktop the store is DIR/prefs.json (engine/platform/desktop_prefs.h),
// one JSON object mapping each key to its text. It is written whenever it
// changes, atomically (temporary file, flush to disk, rename), so a crash at
// any moment leaves the old or the new content, never a torn file.
//
// Nothing stored is ever lost to a bad start:
// - only a missing file is a first run; a file that exists but can't be
//   opened or read is left exactly as it is, with one warning, and the store
//   then lives in memory for the whole run (it is never written over);
// - text that is not a JSON object is set aside (prefs.json.bad...) and the
//   store starts empty; one entry that is not a text is set aside on its own
//   (prefs.json.KEY.bad...) and the other entries are kept;
// - a folder where nothing can be saved is reported once, at start, with the
//   real cause, and the run plays on without saving;
// - copies set aside are never duplicated: a text already kept is not kept
//   again, and a copy is written whole or not at all;
// - duplicate keys, a NUL byte or text after the object make the whole text
//   unreadable; a value that isn't valid text (bad UTF-8) is one bad entry;
// - a store that is a link is written through to its target; a read-only
//   store is never replaced (told at Open);
// - a run never writes over a store another run saved after it was read: it
//   says so once and saves no more (the folder is locked while a file is
//   written, and a starting run removes what killed writers left);
// - a failing save is told once per run.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/input_file.h"

namespace engine {

// Where the store's text lives.
class PrefsBackend {
public:
    virtual ~PrefsBackend() = default;
    // The stored text, or nullopt when nothing is stored yet (the file does
    // not exist). Throws std::runtime_error when something is stored but
    // can't be read.
    virtual std::optional<std::string> Read() = 0;
    // Replaces the stored text; false on failure (the caller logs it).
    virtual bool Write(const std::string& text) = 0;
    // Keeps unreadable content aside; returns where it went (for the warning).
    // A text already kept is not kept a second time: its copy is named.
    // Throws std::runtime_error (the reason) when no copy could be made.
    virtual std::string SetAside(const std::string& text) = 0;
    // Keeps a copy of one entry's text next to the store; returns where. Same
    // rules: one copy per distinct text, throws when none could be made.
    virtual std::string KeepCopy(const std::string& key, const std::string& text) = 0;
    // Why nothing could be saved here ("" when writing looks possible).
    // Checks without writing anything.
    virtual std::string WriteProblem() { return ""; }
    virtual std::string Describe() const = 0;
};

// One engine's store (Engine::prefs()): in memory until opened on a backend.
struct PrefsStore {
    std::unique_ptr<PrefsBackend> backend;
    std::map<std::string, std::string> values;
    // The run can't save (told once at Open); changes stay in memory.
    bool cannotSave = false;
    // The text of the last write, its memory kept for the next.
    std::string encoded;
    // Room made for a key not stored yet (Prefs::Reserve).
    std::map<std::string, std::string>::node_type spare;
};

// The store of the current engine (Engine::Current()).
class Prefs {
public:
    // Opens the store on a backend and reads it. Without a backend the store
    // lives in memory only.
    static void Open(std::unique_ptr<PrefsBackend> backend);
    static void OpenMemory();

    // False when this run can't save: the stored data could not be read (so
    // it must not be written over) or its folder can't be written. Said once,
    // as a warning, when the store is opened.
    static bool CanSave();

    static bool HasKey(const std::string& key);
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static void SetString(const std::string& key, const std::string& value);
    // Makes room for a text of up to `bytes` under `key` (one key at a time),
    // so that setting it later, and writing the store, allocate nothing.
    // Nothing is stored.
    static void Reserve(const std::string& key, size_t bytes);
    static int GetInt(const std::string& key, int fallback = 0);
    static void SetInt(const std::string& key, int value);
    static float GetFloat(const std::string& key, float fallback = 0);
    static void SetFloat(const std::string& key, float value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes now (changes are written as they happen; this is for callers that
    // want to be sure). False when the write failed or this run can't save.
    static bool Save();
    static const std::map<std::string, std::string>& All();
    // Keeps a copy of `text` beside the store (unreadable saved data), before
    // anything can overwrite it; returns where it went. When no copy can be
    // made the text stays where it is: nothing is saved this run, and the
    // answer names the store's own file and says so.
    static std::string KeepCopy(const std::string& key, const std::string& text);

    // Serialised form: a JSON object of strings.
    static std::string Encode(const std::map<std::string, std::string>& values);
    // The same into `out` (replacing what it held), without allocating when
    // `out` is already long enough.
    static void EncodeInto(const std::map<std::string, std::string>& values, std::string& out);
    // The text entries of the stored text. Entries whose value is not a text
    // go to `rejected` (key -> the value as JSON text) when given, else they
    // are an error. Throws std::runtime_error describing what is wrong.
    static std::map<std::string, std::string> Decode(const std::string& text,
                                                     std::map<std::string, std::string>* rejected = nullptr);
};

}  // namespace engine
