/*
 * Writes files through POSIX descriptors, either whole in one call or line by line through a
 * stream that stays open. Both routes ask OutputProblem first, then open the file, which empties
 * it, and push the bytes through WriteAll. The open and the writes still report their own errno,
 * since the check before them writes nothing. In the stream, fd_ is -1 while no file is open, and
 * a non-empty error_ stops further lines until the next Open.
 */
#include "engine/core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

std::string Reason(int err) { return std::strerror(err); }

// Writes all of `bytes` to `fd`; 0 or the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
    // The system may take only part of the bytes: if it takes 4 of 10, the next turn offers the
    // remaining 6.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A signal came before any byte was written, so the same bytes are offered again.
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

int OpenForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

}  // namespace

std::string OutputProblem(const std::string& path) {
    if (path.empty()) return "an empty file name";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return path + ": is a folder, not a file";
        if (::access(path.c_str(), W_OK) != 0) return path + ": cannot write the file: " + Reason(errno);
        return "";
    }
    const size_t slash = path.find_last_of('/');
    // "log.txt" gives ".", "/log.txt" gives "/", and "out/log.txt" gives "out".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(folder.c_str(), &st) != 0) return path + ": the folder " + folder + " does not exist";
    if (!S_ISDIR(st.st_mode)) return path + ": " + folder + " is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return path + ": cannot create a file in " + folder + ": " + Reason(errno);
    return "";
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = path + ": " + what;
        return false;
    };
    if (std::string problem = OutputProblem(path); !problem.empty()) {
        // The problem text already starts with the path; fail() would put it there twice.
        if (error) *error = problem;
        return false;
    }
    int fd = OpenForWriting(path);
    if (fd < 0) return fail("cannot create the file: " + Reason(errno));
    int err = WriteAll(fd, bytes);
    // A full disk or a remote file may only say so when the file is closed.
    if (::close(fd) != 0 && !err) err = errno;
    if (err) return fail("cannot write the file: " + Reason(err));
    return true;
}

OutputStream::~OutputStream() { Close(); }

OutputStream::OutputStream(OutputStream&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), error_(std::move(other.error_)), line_(std::move(other.line_)) {
    // Ownership moves with the descriptor; otherwise both destructors would close the same number.
    other.fd_ = -1;
}

OutputStream& OutputStream::operator=(OutputStream&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
        line_ = std::move(other.line_);
        other.fd_ = -1;
    }
    return *this;
}

bool OutputStream::Open(const std::string& path) {
    // Runs before path_ changes, so a failing close names the old file; clearing error_ afterwards
    // lets the new file accept lines.
    Close();
    path_ = path;
    error_.clear();
    if (std::string problem = OutputProblem(path); !problem.empty()) {
        error_ = problem;
        return false;
    }
    fd_ = OpenForWriting(path);
    if (fd_ < 0) {
        error_ = path + ": cannot create the file: " + Reason(errno);
        return false;
    }
    return true;
}

bool OutputStream::WriteLine(std::string_view line) {
    // After a failed write the file may end in part of a line, and another line would be joined to
    // it.
    if (fd_ < 0 || failed()) return false;
    line_.assign(line).push_back('\n');
    if (int err = WriteAll(fd_, line_)) {
        error_ = path_ + ": cannot write the file: " + Reason(err);
        return false;
    }
    return true;
}

void OutputStream::Close() {
    if (fd_ < 0) return;
    if (::close(fd_) != 0 && error_.empty()) error_ = path_ + ": cannot write the file: " + Reason(errno);
    // Reset even when close failed, so the destructor won't close that number again.
    fd_ = -1;
}

}  // namespace engine
