#include "engine/platform/desktop_prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/core/input_file.h"
#include "engine/core/log.h"
#include "engine/core/one_line.h"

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

// Which version of a file is on disk: every write makes a new file and
// renames it into place, so another run's write shows as another identity.
struct FileId {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
};
FileId IdOf(const struct stat& st) {
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}
bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool Same(const FileId& a, const FileId& b) {
    if (a.exists != b.exists) return false;
    return !a.exists || (a.dev == b.dev && a.ino == b.ino && a.size == b.size && SameTime(a.mtime, b.mtime) &&
                         SameTime(a.ctime, b.ctime));
}
FileId IdAt(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 ? IdOf(st) : FileId{};
}

// Held while a run creates, writes and renames its temporary file, and while
// a starting run removes the temporary files of runs killed mid-write: so the
// files it finds are never another live run's. Released when closed (a
// killed holder releases it too).
class FolderLock {
public:
    FolderLock() = default;
    explicit FolderLock(const char* folder) { Take(folder); }
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // A folder that can't be opened is not locked: what follows fails on it.
    void Take(const char* folder) {
        Release();
        fd_ = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

constexpr std::string_view kTempInfix = ".tmp.";

class FileBackend : public PrefsBackend {
public:
    explicit FileBackend(std::string dir) : dir_(std::move(dir)), path_((fs::path(dir_) / "prefs.json").string()) {
        tmp_.reserve(path_.size() + 16);
        folders_.reserve(dir_.size() + 1);
    }

    std::optional<std::string> Read() override {
        RemoveStaleTemps();
        known_ = true;
        stored_ = {};
        InputFile file(path_, kPrefsFileLimit);
        // Only a file that isn't there is a first run.
        if (file.missing()) return std::nullopt;
        if (file.problem().empty()) stored_ = IdOf(file.status());
        std::vector<unsigned char> bytes = file.ReadAll();
        if (!file.problem().empty()) throw std::runtime_error(file.problem());
        return std::string(bytes.begin(), bytes.end());
    }

    bool Write(const std::string& text) override {
        if (refused_) return false;
        // A store that is a link is written through to the file it names
        // (the player put it there: a synced or shared folder), the link kept.
        const std::string& target = Target();
        // The folder is made at the first write and remembered. When the
        // temporary file then can't be created, the folder may have gone (or
        // something else stands there): it is made again, as at the first
        // write, and that says what is wrong.
        // A temporary name of its own for every write: two runs sharing the
        // folder never write into, or rename away, each other's file.
        int fd = -1;
        FolderLock lock;
        for (;;) {
            const bool remembered = folderMade_;
            if (!folderMade_) {
                if (int err = MakeFolders()) return Fail("cannot create the folder " + dir_ + ": " + std::strerror(err));
                folderMade_ = true;
            }
            lock.Take(TargetFolder().c_str());
            tmp_.assign(target).append(kTempInfix).append("XXXXXX");
            fd = ::mkstemp(tmp_.data());
            if (fd >= 0 || !remembered) break;
            folderMade_ = false;
        }
        if (fd < 0) return Fail("cannot create a temporary file in " + TargetFolder() + ": " + std::strerror(errno));
        const std::string& tmp = tmp_;
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fchmod(fd, 0644);
        if (int err = WriteAndFlush(fd, text)) {
            ::unlink(tmp.c_str());
            return Fail("cannot write " + tmp + ": " + std::strerror(err));
        }
        // Another run that saved since this one read the store holds progress
        // this run never saw: writing over it could take the level back. (A
        // file that has gone holds nothing to undo.)
        if (const FileId now = IdAt(target.c_str()); known_ && now.exists && !Same(now, stored_)) {
            ::unlink(tmp.c_str());
            refused_ = true;
            Log::Warning("preferences: " + path_ +
                         " has changed since this run read it (another run of the game saved there, or it was "
                         "edited); nothing more is saved this run, so that what it holds is not undone");
            return false;
        }
        if (::rename(tmp.c_str(), target.c_str()) != 0) {
            int err = errno;
            ::unlink(tmp.c_str());
            return Fail("cannot replace " + target + ": " + std::strerror(err));
        }
        stored_ = IdAt(target.c_str());
        lock.Release();
        // The rename itself must reach the disk too.
        int dfd = ::open(TargetFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        // The file itself is moved aside, not a link to it (that would leave
        // the text where the next save goes).
        struct stat st {};
        if (::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            std::error_code ec;
            fs::rename(path_, target, ec);
            if (!ec) {
                stored_ = {};
                return target;
            }
        }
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
        // A store made read-only is the player's wish that it stays as it is
        // (the folder would let a rename replace it all the same).
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0 &&
            ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path_.c_str(), W_OK) != 0))
            return path_ + " is read-only";
        const std::string& target = Target();
        if (target != path_ && ::access(TargetFolder().c_str(), W_OK | X_OK) != 0)
            return "the folder " + TargetFolder() + " of " + target + ", which " + path_ +
                   " links to, cannot be written: " + std::strerror(errno);
        return "";
    }

    std::string Describe() const override { return path_; }

private:
    // The file a write replaces: the store's own path, or where the link
    // standing there leads.
    const std::string& Target() {
        struct stat st {};
        if (::lstat(path_.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            linked_.clear();
            linkedDir_.clear();
            return path_;
        }
        fs::path p = path_;
        std::error_code ec;
        for (int hop = 0; hop < 40 && fs::is_symlink(p, ec); ++hop) {
            fs::path next = fs::read_symlink(p, ec);
            if (ec) break;
            p = next.is_absolute() ? next : (p.parent_path() / next).lexically_normal();
        }
        linked_ = p.string();
        linkedDir_ = p.parent_path().string();
        if (linkedDir_.empty()) linkedDir_ = ".";
        return linked_;
    }
    // The folder of the last Target().
    const std::string& TargetFolder() const { return linked_.empty() ? dir_ : linkedDir_; }
    // What runs killed mid-write left: their temporary files, beside the
    // store and beside the file it links to.
    void RemoveStaleTemps() {
        std::error_code ec;
        if (!fs::is_directory(dir_, ec)) return;
        const std::string& target = Target();
        for (const std::string& file : {path_, target}) {
            fs::path folder = fs::path(file).parent_path();
            if (folder.empty()) folder = ".";
            // FILE.tmp.XXXXXX, and FILE.KEY.bad.tmp.XXXXXX of a copy.
            const std::string stem = fs::path(file).filename().string();
            const size_t tail = kTempInfix.size() + 6;
            FolderLock lock(folder.c_str());
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string name = it->path().filename().string();
                if (name.size() >= stem.size() + tail && name.compare(0, stem.size(), stem) == 0 &&
                    name.compare(name.size() - tail, kTempInfix.size(), kTempInfix) == 0 && it->is_regular_file(ec))
                    fs::remove(it->path(), ec);
            }
            if (target == path_) break;
        }
    }
    // 0, or the errno of the failed write or flush. Closes `fd`.
    static int WriteAndFlush(int fd, const std::string& text) {
        size_t off = 0;
        int err = 0;
        while (off < text.size() && !err) {
            ssize_t n = ::write(fd, text.data() + off, text.size() - off);
            if (n < 0) {
                if (errno != EINTR) err = errno;
                continue;
            }
            off += static_cast<size_t>(n);
        }
        if (!err && ::fsync(fd) != 0) err = errno;
        if (::close(fd) != 0 && !err) err = errno;
        return err;
    }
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
    // A copy is whole or not there at all: written under a temporary name
    // and renamed, so a full disk leaves no empty or cut file behind.
    std::string WriteCopy(const std::string& target, const std::string& text) {
        std::string tmp = target + std::string(kTempInfix) + "XXXXXX";
        FolderLock lock(dir_.c_str());
        int fd = ::mkstemp(tmp.data());
        if (fd < 0) throw std::runtime_error(target + ": cannot create the file: " + std::strerror(errno));
        ::fchmod(fd, 0644);
        int err = WriteAndFlush(fd, text);
        if (!err && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
        if (err) {
            ::unlink(tmp.c_str());
            throw std::runtime_error(target + ": cannot write the file: " + std::strerror(err));
        }
        return target;
    }
    // A save that fails is said once a run: a full disk or a folder taken
    // away would otherwise repeat it at every save.
    bool Fail(const std::string& what) {
        if (!failed_)
            Log::Warning("preferences: " + what + "; progress is not saved (a later failure this run is not told again)");
        failed_ = true;
        return false;
    }
    std::string dir_;
    std::string path_;
    std::string linked_;  // where the store's link leads, or ""
    std::string linkedDir_;
    bool failed_ = false;
    bool folderMade_ = false;
    // The version of the file this run read or last wrote (known_ once read).
    bool known_ = false;
    FileId stored_;
    // Another run saved in between: this one saves no more.
    bool refused_ = false;
    std::string tmp_;      // the temporary file's name, its memory kept between writes
    std::string folders_;  // MakeFolders' own
};

}  // namespace

std::unique_ptr<PrefsBackend> MakeFilePrefsBackend(const std::string& dir) { return std::make_unique<FileBackend>(dir); }

std::string DefaultPrefsDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "crush").string();
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local" / "share" / "crush").string();
    return "crush-data";
}

}  // namespace engine
