/*
 * Opens a file, checks it through the open descriptor and hands out its bytes either all at once
 * or as a stream. The constructor leaves either an open descriptor or a problem text with fd_ at
 * -1, and the other methods go by fd_ alone. ReadAll and Stream each use the descriptor up, so one
 * object serves a single read.
 */
#include "engine/core/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <streambuf>

namespace engine {

namespace {

const char* Kind(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(mode)) return "is a character device, not a regular file";
    if (S_ISBLK(mode)) return "is a block device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

// Reads at most `want` bytes into `out`; -1 with errno on failure.
ssize_t ReadSome(int fd, void* out, size_t want) {
    // A signal can interrupt a read before any byte arrives (EINTR), which is no failure, so the
    // read is tried again. The result may be less than asked for; 0 is the end of the file.
    for (;;) {
        ssize_t n = ::read(fd, out, want);
        if (n >= 0 || errno != EINTR) return n;
    }
}

std::string TooLarge(uint64_t size, uint64_t limit) {
    return "is " + std::to_string(size) + " bytes, over the limit of " + std::to_string(limit) +
           " bytes for this kind of file";
}

// The file's bytes up to a limit, read as the stream's reader asks.
class FileBuffer final : public std::streambuf {
public:
    // Takes over the descriptor and closes it when destroyed. `left` is the number of bytes it may
    // still hand out.
    FileBuffer(int fd, uint64_t left) : fd_(fd), left_(left) {}
    ~FileBuffer() override { ::close(fd_); }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (left_ == 0) return traits_type::eof();
        // With 100000 bytes left, the first read asks for 65536; if it gets them all, the next
        // asks for 34464. The count goes down by what was read, so short reads lose nothing.
        size_t want = left_ < sizeof buf_ ? static_cast<size_t>(left_) : sizeof buf_;
        ssize_t n = ReadSome(fd_, buf_, want);
        // A failed read looks like the end of the file to the stream's reader.
        if (n <= 0) return traits_type::eof();
        left_ -= static_cast<uint64_t>(n);
        setg(buf_, buf_, buf_ + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    int fd_;
    uint64_t left_;
    char buf_[65536];
};

class FileStream final : public std::istream {
public:
    // The base class is built before buffer_ exists, so it starts with no buffer. Setting it
    // afterwards also clears the error state that a null buffer leaves.
    FileStream(int fd, uint64_t limit) : std::istream(nullptr), buffer_(fd, limit) { rdbuf(&buffer_); }

private:
    FileBuffer buffer_;
};

}  // namespace

InputFile::InputFile(const std::string& path, uint64_t maxBytes) : maxBytes_(maxBytes) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer; with it the
    // open returns at once and the check below refuses it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        // Saved at once, as later library calls may change errno.
        const int err = errno;
        missing_ = err == ENOENT || err == ENOTDIR;
        problem_ = std::string("cannot read the file: ") + std::strerror(err);
        return;
    }
    struct stat& st = status_;
    // Asks about the open descriptor, not the path, so the answer holds for the very file that
    // will be read even if the path is replaced meanwhile.
    if (::fstat(fd_, &st) != 0) {
        problem_ = std::string("cannot read the file: ") + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem_ = Kind(st.st_mode);
    } else if (static_cast<uint64_t>(st.st_size) > maxBytes_) {
        problem_ = TooLarge(static_cast<uint64_t>(st.st_size), maxBytes_);
    } else {
        // A regular file never blocks, but reads stay plain ones.
        int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        return;
    }
    ::close(fd_);
    // Marks the file as refused: ReadAll then gives no bytes, Stream gives null and the destructor
    // doesn't close it again.
    fd_ = -1;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<unsigned char> InputFile::ReadAll() {
    std::vector<unsigned char> bytes;
    // Also the case on a second call, which returns nothing and leaves problem() as it was.
    if (fd_ < 0) return bytes;
    unsigned char buf[65536];
    for (;;) {
        ssize_t n = ReadSome(fd_, buf, sizeof buf);
        if (n < 0) {
            problem_ = std::string("cannot read the file: ") + std::strerror(errno);
            break;
        }
        if (n == 0) break;
        // Checked before the block is added, so the result never exceeds maxBytes_. The size in
        // the message is what was read so far, not the file's full size.
        if (bytes.size() + static_cast<size_t>(n) > maxBytes_) {
            problem_ = TooLarge(bytes.size() + static_cast<size_t>(n), maxBytes_) + " (it grew while it was read)";
            break;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    ::close(fd_);
    fd_ = -1;
    return bytes;
}

std::unique_ptr<std::istream> InputFile::Stream() {
    if (fd_ < 0) return nullptr;
    auto s = std::make_unique<FileStream>(fd_, maxBytes_);
    // The stream closes the descriptor from here on; keeping it would close it twice. Unlike
    // ReadAll, the stream doesn't set problem() when the file grows past the limit.
    fd_ = -1;
    return s;
}

}  // namespace engine
