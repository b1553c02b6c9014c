#include "engine/core/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

class FileBackend : public PrefsBackend {
public:
    explicit FileBackend(std::string dir) : dir_(std::move(dir)), path_((fs::path(dir_) / "prefs.json").string()) {}

    std::optional<std::string> Read() override {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    bool Write(const std::string& text) override {
        std::error_code ec;
        fs::create_directories(dir_, ec);
        std::string tmp = path_ + ".tmp";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return Fail("cannot create " + tmp);
        size_t off = 0;
        while (off < text.size()) {
            ssize_t n = ::write(fd, text.data() + off, text.size() - off);
            if (n < 0) {
                if (errno == EINTR) continue;
                ::close(fd);
                return Fail("cannot write " + tmp);
            }
            off += static_cast<size_t>(n);
        }
        if (::fsync(fd) != 0) {
            ::close(fd);
            return Fail("cannot flush " + tmp);
        }
        ::close(fd);
        if (::rename(tmp.c_str(), path_.c_str()) != 0) return Fail("cannot replace " + path_);
        // The rename itself must reach the disk too.
        int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return true;
    }

    std::string SetAside(const std::string& text) override {
        std::string target = path_ + ".bad";
        for (int i = 1; fs::exists(target); ++i) target = path_ + ".bad." + std::to_string(i);
        std::error_code ec;
        fs::rename(path_, target, ec);
        if (ec) {
            std::ofstream out(target, std::ios::binary);
            out << text;
        }
        return target;
    }

    std::string KeepCopy(const std::string& key, const std::string& text) override {
        std::string safe;
        for (char ch : key) safe += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        std::string target = path_ + "." + safe + ".bad";
        for (int i = 1; fs::exists(target); ++i) target = path_ + "." + safe + ".bad." + std::to_string(i);
        std::error_code ec;
        fs::create_directories(dir_, ec);
        std::ofstream out(target, std::ios::binary);
        out << text;
        out.flush();
        return out ? target : "(nowhere: " + target + " could not be written)";
    }

    std::string Describe() const override { return path_; }

private:
    bool Fail(const std::string& what) {
        Log::Error("preferences: " + what + ": " + std::strerror(errno));
        return false;
    }
    std::string dir_;
    std::string path_;
};

using Store = PrefsStore;
Store& store() { return Engine::CurrentFor("Prefs").prefs(); }

void Persist() {
    Store& s = store();
    if (s.backend) s.backend->Write(Prefs::Encode(s.values));
}

}  // namespace

std::unique_ptr<PrefsBackend> MakeFilePrefsBackend(const std::string& dir) { return std::make_unique<FileBackend>(dir); }

std::string DefaultPrefsDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "crush").string();
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local" / "share" / "crush").string();
    return "crush-data";
}

std::string Prefs::Encode(const std::map<std::string, std::string>& values) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& [k, v] : values) j[k] = v;
    return j.dump();
}

std::map<std::string, std::string> Prefs::Decode(const std::string& text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(std::string("not valid JSON (") + e.what() + ")");
    }
    if (!j.is_object()) throw std::runtime_error("expected a JSON object of texts");
    std::map<std::string, std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_string()) throw std::runtime_error("the value of \"" + it.key() + "\" is not a text");
        out[it.key()] = it.value().get<std::string>();
    }
    return out;
}

void Prefs::Open(std::unique_ptr<PrefsBackend> backend) {
    Store& s = store();
    s.values.clear();
    s.backend = std::move(backend);
    if (!s.backend) return;
    std::optional<std::string> text;
    try {
        text = s.backend->Read();
    } catch (const std::exception& e) {
        Log::Warning("preferences: cannot read " + s.backend->Describe() + ": " + e.what());
    }
    if (!text) return;
    try {
        s.values = Decode(*text);
    } catch (const std::exception& e) {
        std::string aside = s.backend->SetAside(*text);
        Log::Warning("preferences: " + s.backend->Describe() + " is unreadable (" + e.what() +
                     "); kept it as " + aside + " and started with empty preferences");
        s.values.clear();
    }
}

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
    if (it != v.end() && it->second == value) return;
    v[key] = value;
    Persist();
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
    return !s.backend || s.backend->Write(Encode(s.values));
}

const std::map<std::string, std::string>& Prefs::All() { return store().values; }

std::string Prefs::KeepCopy(const std::string& key, const std::string& text) {
    Store& s = store();
    if (s.backend) return s.backend->KeepCopy(key, text);
    // In memory only: keep it under a side key of the store itself.
    s.values[key + ".bad"] = text;
    return "the preference \"" + key + ".bad\"";
}

}  // namespace engine
