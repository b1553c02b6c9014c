// Small file helpers shared by the tests: the temporary folder of a test and
// reading back what a run wrote.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace test_support {

// The whole file as bytes; empty when it cannot be read (the caller's
// expectation on the content then says what was missing).
inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "crush-PREFIX-SUITE-TEST-PID" in the temporary folder, for the current
// test. One path component: a parameterised test's "Cases/Suite" and
// "Test/Case" have their "/" (and anything else but letters and digits) made
// "-", so removing the folder removes everything the test made.
inline std::filesystem::path ScratchPath(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "outside-a-test";
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    return std::filesystem::temp_directory_path() / ("crush-" + prefix + "-" + name + "-" + std::to_string(::getpid()));
}

// Removes `dir` and everything in it, also what a test made read-only (a
// failed test may not have put the permissions back).
inline void RemoveTree(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ec) return;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // Never through a link: that would change what it names.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(dir, ec);
}

// The folder ScratchPath(prefix), made empty for the current test and removed
// with the object, however the test ends (an ASSERT that returns early too).
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) : dir_(ScratchPath(prefix)) {
        RemoveTree(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempFolder() { RemoveTree(dir_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    void Write(const std::string& path, const std::string& text) const { std::ofstream(dir_ / path) << text; }

private:
    std::filesystem::path dir_;
};

}  // namespace test_support
