// Running the game's executable from a test: a scratch working folder of the
// test's own, and what a run printed and returned.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace test_support {

struct CrushResult {
    int status = -1;  // the exit status; -1 when the run ended by a signal
    std::string output;
    std::vector<std::string> errors;  // "[error] ..." and "crush: ..." lines
};

// A folder "crush-PREFIX-SUITE-TEST-PID" in the temporary folder, made empty
// for the current test and removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
        dir_ = std::filesystem::temp_directory_path() /
               ("crush-" + prefix + "-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    void Write(const std::string& path, const std::string& text) const { std::ofstream(dir_ / path) << text; }

    // Runs `crush ARGS` with this folder as its working folder, its output
    // (both streams) kept in out.txt.
    CrushResult Run(const std::string& args) const {
        std::string cmd = "cd '" + dir_.string() + "' && '" + CRUSH_EXE + "' " + args + " > out.txt 2>&1";
        CrushResult r;
        int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(dir_ / "out.txt");
        std::stringstream s;
        s << in.rdbuf();
        r.output = s.str();
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("[error]", 0) == 0 || line.rfind("crush:", 0) == 0) r.errors.push_back(line);
        return r;
    }

private:
    std::filesystem::path dir_;
};

}  // namespace test_support
