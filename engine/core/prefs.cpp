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
#include "engine/core/input_file.h"
#include "engine/core/json_nesting.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/core/one_line.h"
#include "engine/core/output_file.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// `base`, `base.1`, `base.2`...: the first that holds `text` already, else the
// first free one. `*existing` says which.
std::string CopyTarget(const std::string& base, const std::string& text, bool* existing) {
    std::string target = base;
    for (int i = 1;; ++i) {
        std::error_code ec;
        if (!fs::exists(target, ec)) {
            *existing = false;
            return target;
        }
        if (fs::is_regular_file(target, ec) && ReadWhole(target) == text) {
            *existing = true;
            return target;
        }
        target = base + "." + std::to_string(i);
    }
}

class FileBackend : public PrefsBackend {
public:
    explicit FileBackend(std::string dir) : dir_(std::move(dir)), path_((fs::path(dir_) / "prefs.json").string()) {
        tmp_.reserve(path_.size() + 16);
        folders_.reserve(dir_.size() + 1);
    }

    std::optional<std::string> Read() override {
        InputFile file(path_, kPrefsFileLimit);
        // Only a file that isn't there is a first run.
        if (file.missing()) return std::nullopt;
        std::vector<unsigned char> bytes = file.ReadAll();
        if (!file.problem().empty()) throw std::runtime_error(file.problem());
        return std::string(bytes.begin(), bytes.end());
    }

    bool Write(const std::string& text) override {
        // The folder is made at the first write and remembered. When the
        // temporary file then can't be created, the folder may have gone (or
        // something else stands there): it is made again, as at the first
        // write, and that says what is wrong.
        // A temporary name of its own for every write: two runs sharing the
        // folder never write into, or rename away, each other's file.
        int fd = -1;
        for (;;) {
            const bool remembered = folderMade_;
            if (!folderMade_) {
                if (int err = MakeFolders()) return Fail("cannot create the folder " + dir_ + ": " + std::strerror(err));
                folderMade_ = true;
            }
            tmp_.assign(path_).append(".tmp.XXXXXX");
            fd = ::mkstemp(tmp_.data());
            if (fd >= 0 || !remembered) break;
            folderMade_ = false;
        }
        if (fd < 0) return Fail("cannot create a temporary file in " + dir_ + ": " + std::strerror(errno));
        const std::string& tmp = tmp_;
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fchmod(fd, 0644);
        size_t off = 0;
        while (off < text.size()) {
            ssize_t n = ::write(fd, text.data() + off, text.size() - off);
            if (n < 0) {
                if (errno == EINTR) continue;
                int err = errno;
                ::close(fd);
                ::unlink(tmp.c_str());
                return Fail("cannot write " + tmp + ": " + std::strerror(err));
            }
            off += static_cast<size_t>(n);
        }
        if (::fsync(fd) != 0) {
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return Fail("cannot flush " + tmp + ": " + std::strerror(err));
        }
        ::close(fd);
        if (::rename(tmp.c_str(), path_.c_str()) != 0) {
            int err = errno;
            ::unlink(tmp.c_str());
            return Fail("cannot replace " + path_ + ": " + std::strerror(err));
        }
        // The rename itself must reach the disk too.
        int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return true;
    }

    std::string SetAside(const std::string& text) override {
        bool existing = false;
        std::string target = CopyTarget(path_ + ".bad", text, &existing);
        if (existing) return target;
        std::error_code ec;
        fs::rename(path_, target, ec);
        if (!ec) return target;
        return WriteCopy(target, text);
    }

    std::string KeepCopy(const std::string& key, const std::string& text) override {
        std::string safe;
        for (char ch : key) safe += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        bool existing = false;
        std::string target = CopyTarget(path_ + "." + safe + ".bad", text, &existing);
        if (existing) return target;
        std::error_code ec;
        fs::create_directories(dir_, ec);
        return WriteCopy(target, text);
    }

    std::string WriteProblem() override {
        std::error_code ec;
        fs::path dir = fs::absolute(dir_, ec);
        if (ec) return "cannot tell where " + dir_ + " is: " + ec.message();
        // The nearest folder of the path that exists must take new files: the
        // store's own folder, or the one where the missing folders get made.
        fs::path missing;
        for (fs::path p = dir;; p = p.parent_path()) {
            struct stat st {};
            if (::stat(p.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode))
                    return p.string() + " is a file, not a folder, so " + dir.string() + " cannot be made";
                if (::access(p.c_str(), W_OK | X_OK) != 0) {
                    std::string why = std::strerror(errno);
                    if (missing.empty()) return "the folder " + p.string() + " cannot be written: " + why;
                    return "the folder " + missing.string() + " cannot be made in " + p.string() + ": " + why;
                }
                break;
            }
            if (errno != ENOENT && errno != ENOTDIR) return "cannot reach " + p.string() + ": " + std::strerror(errno);
            missing = p;
            if (p == p.parent_path()) break;
        }
        return "";
    }

    std::string Describe() const override { return path_; }

private:
    // Makes the store's folder and those missing above it, as
    // std::filesystem::create_directories does, but in memory kept for it.
    // 0, or the errno of the failure.
    int MakeFolders() {
        if (dir_.empty()) return EINVAL;
        std::string& p = folders_;
        p.assign(dir_);
        for (size_t end = 1; end <= p.size(); ++end) {
            if (end < p.size() && p[end] != '/') continue;
            const char at = p[end];
            p[end] = '\0';  // the folder up to here
            int err = ::mkdir(p.c_str(), 0777) == 0 ? 0 : errno;
            if (err == EEXIST) {
                struct stat st {};
                err = ::stat(p.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
            }
            p[end] = at;
            if (err) return err;
        }
        return 0;
    }
    static std::string WriteCopy(const std::string& target, const std::string& text) {
        std::string error;
        if (!WriteOutputFile(target, text, &error)) throw std::runtime_error(error);
        return target;
    }
    // Repeats of the same failure are not logged again: one line says it.
    bool Fail(const std::string& what) {
        if (what != lastFailure_) Log::Error("preferences: " + what);
        lastFailure_ = what;
        return false;
    }
    std::string dir_;
    std::string path_;
    std::string lastFailure_;
    bool folderMade_ = false;
    std::string tmp_;      // the temporary file's name, its memory kept between writes
    std::string folders_;  // MakeFolders' own
};

using Store = PrefsStore;
Store& store() { return Engine::CurrentFor("Prefs").prefs(); }

// Every change is written at once; a failed write is reported by the backend.
void Persist() { Prefs::Save(); }

}  // namespace

std::unique_ptr<PrefsBackend> MakeFilePrefsBackend(const std::string& dir) { return std::make_unique<FileBackend>(dir); }

std::string DefaultPrefsDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "crush").string();
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local" / "share" / "crush").string();
    return "crush-data";
}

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
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {  // a syntax error or a number out of range
        throw std::runtime_error(std::string("not valid JSON (") + e.what() + ")");
    }
    if (!j.is_object()) throw std::runtime_error("expected a JSON object of texts");
    std::map<std::string, std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.value().is_string()) {
            out[it.key()] = it.value().get<std::string>();
        } else if (rejected) {
            (*rejected)[it.key()] = it.value().dump();
        } else {
            throw std::runtime_error(OneLine("the value of \"" + it.key() + "\" is not a text"));
        }
    }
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
            std::string what = "preferences: the entry \"" + key + "\" of " + s.backend->Describe() +
                               " is not a text; skipped it ";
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
