// Reading a file that comes from outside the program (an asset, a file
// named on the command line, the preference store). Every such read opens
// the file here, so the same rules hold for all of them:
//
// - only a regular file is read: a FIFO would block the run in open() or
//   read(), a device such as /dev/zero never ends, a folder has no bytes;
// - each reader states how many bytes it takes, and a file past that is
//   refused before anything of it is read (and if it grows while it is
//   read, at the byte past the limit).
//
// The problem is a short phrase without the path ("is a FIFO, not a regular
// file"), so each caller words its own message around it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace engine {

inline constexpr uint64_t kMiB = uint64_t(1) << 20;
// Scenes, scene lists, templates, clips, meshes, materials, pools and the
// other JSON data files; the largest shipped one is under 0.5 MiB.
inline constexpr uint64_t kDataFileLimit = 16 * kMiB;

// An open file to read, checked. Not copyable; closes the file when it goes.
class InputFile {
public:
    // Opens `path` (as the system resolves it) to read at most `maxBytes`.
    InputFile(const std::string& path, uint64_t maxBytes);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Why the file can't be read; empty when it can (so far).
    const std::string& problem() const { return problem_; }
    // Nothing is there (no such file, or a file where a folder of the path
    // should be); problem() is set too.
    bool missing() const { return missing_; }
    // The open file's status (its identity, size and times); zeros when it
    // could not be opened.
    const struct stat& status() const { return status_; }

    // The whole file; sets problem() on a failed read or a file that grew
    // past the limit (and then returns what was read).
    std::vector<unsigned char> ReadAll();
    // The file as a stream read as the caller goes, which owns the file
    // from then on; it ends at the limit. Only when problem() is empty.
    std::unique_ptr<std::istream> Stream();

private:
    int fd_ = -1;
    uint64_t maxBytes_;
    struct stat status_ {};
    std::string problem_;
    bool missing_ = false;
};

}  // namespace engine
