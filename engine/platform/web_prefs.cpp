// The preference store in localStorage: one key holds the store's JSON text.
//
// localStorage can refuse at any call (storage switched off, a private window
// over its quota), so every access is guarded in the page's script and a
// refusal comes back as an error, never as an exception in the page.
#include <emscripten/emscripten.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/platform/web_platform.h"

namespace engine {

namespace {

// The stored text (malloc'd, the caller frees it), or null when the key is
// unset. On a refusal returns null and a malloc'd message in *error.
EM_JS(char*, crush_storage_get, (const char* key, char** error), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(key));
        return v === null ? 0 : allocateUTF8(v);
    } catch (e) {
        HEAP32[error >> 2] = allocateUTF8(String(e && e.message || e));
        return 0;
    }
});

// Null on success, else a malloc'd message.
EM_JS(char*, crush_storage_set, (const char* key, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 0;
    } catch (e) {
        return allocateUTF8(String(e && e.message || e));
    }
});

EM_JS(int, crush_storage_has, (const char* key), {
    try {
        return window.localStorage.getItem(UTF8ToString(key)) === null ? 0 : 1;
    } catch (e) {
        return 0;
    }
});

std::string TakeString(char* p) {
    std::string s = p ? p : "";
    std::free(p);
    return s;
}

class LocalStorageBackend final : public PrefsBackend {
public:
    explicit LocalStorageBackend(std::string key) : key_(std::move(key)) {}

    std::optional<std::string> Read() override {
        char* error = nullptr;
        char* text = crush_storage_get(key_.c_str(), &error);
        if (error) throw std::runtime_error("localStorage refused: " + TakeString(error));
        if (!text) return std::nullopt;
        return TakeString(text);
    }

    bool Write(const std::string& text) override {
        if (char* error = crush_storage_set(key_.c_str(), text.c_str())) {
            Log::Error("preferences: cannot write " + Describe() + ": " + TakeString(error));
            return false;
        }
        return true;
    }

    std::string SetAside(const std::string& text) override { return Store(CopyKey(key_ + ".bad", text), text); }

    std::string KeepCopy(const std::string& key, const std::string& text) override {
        std::string safe;
        for (char ch : key) safe += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return Store(CopyKey(key_ + "." + safe + ".bad", text), text);
    }

    std::string Describe() const override { return "localStorage[\"" + key_ + "\"]"; }

private:
    // `base`, `base.1`...: the first that holds `text` already (one copy per
    // distinct text, however often it is set aside), else the first free one.
    static std::string CopyKey(const std::string& base, const std::string& text) {
        std::string k = base;
        for (int i = 1; crush_storage_has(k.c_str()); ++i) {
            char* error = nullptr;
            char* held = crush_storage_get(k.c_str(), &error);
            if (error) std::free(error);
            if (held && TakeString(held) == text) return k;
            k = base + "." + std::to_string(i);
        }
        return k;
    }

    static std::string Store(const std::string& key, const std::string& text) {
        std::string where = "localStorage[\"" + key + "\"]";
        if (crush_storage_has(key.c_str())) return where;  // this very text is kept there already
        if (char* error = crush_storage_set(key.c_str(), text.c_str()))
            return "(nowhere: " + where + " could not be written: " + TakeString(error) + ")";
        return where;
    }

    std::string key_;
};

}  // namespace

std::unique_ptr<PrefsBackend> MakeLocalStoragePrefsBackend(const std::string& storageKey) {
    return std::make_unique<LocalStorageBackend>(storageKey);
}

}  // namespace engine
