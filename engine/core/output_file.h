// Files a run writes for the user: the log, the analytics lines, the dump,
// the screenshot. A write that fails (a missing folder, a full disk, no
// permission) is reported with the path and the system's reason; nothing is
// written half without saying so.
//
// Paths are the user's own (relative to the working folder), not asset paths.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Why `path` can't be written ("" when it looks writable), found without
// writing anything: an empty path, a missing folder, a folder or a file that
// isn't writable, the path naming a folder. The text starts with the path.
std::string OutputProblem(const std::string& path);

// Replaces `path` with `bytes`. False with "PATH: reason" in *error when any
// part of it failed, the final flush included.
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error);

// A file written a line at a time, each line handed to the system at once
// (a crash loses nothing written). The first failure is kept and later lines
// are dropped. Move-only; closes the file when destroyed.
class OutputStream {
public:
    OutputStream() = default;
    ~OutputStream();
    OutputStream(OutputStream&& other) noexcept;
    OutputStream& operator=(OutputStream&& other) noexcept;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Creates or truncates `path`. False with "PATH: reason" in error().
    bool Open(const std::string& path);
    // Writes `line` and a newline. False when this or an earlier write failed.
    bool WriteLine(std::string_view line);
    void Close();

    bool isOpen() const { return fd_ >= 0; }
    bool failed() const { return !error_.empty(); }
    const std::string& path() const { return path_; }
    // "PATH: reason" of the first failure, or "".
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string path_, error_;
    // The line and its newline, handed over in one write; kept between lines.
    std::string line_;
};

}  // namespace engine
