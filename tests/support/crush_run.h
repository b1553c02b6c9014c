// Running the game's executable from a test: a scratch working folder of the
// test's own, and what a run printed and returned.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace test_support {

struct CrushResult {
    int status = -1;  // the exit status; -1 when the run ended by a signal
    std::string output;
    std::vector<std::string> errors;  // "[error] ..." and "crush: ..." lines
};

// A TempFolder to run the game's executable in.
class ScratchFolder : public TempFolder {
public:
    explicit ScratchFolder(const std::string& prefix) : TempFolder(prefix) {}

    // Runs `crush ARGS` with this folder as its working folder, its output
    // (both streams) kept in out.txt.
    CrushResult Run(const std::string& args) const {
        std::string cmd = "cd '" + dir().string() + "' && '" + CRUSH_EXE + "' " + args + " > out.txt 2>&1";
        CrushResult r;
        int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(dir() / "out.txt");
        std::stringstream s;
        s << in.rdbuf();
        r.output = s.str();
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("[error]", 0) == 0 || line.rfind("crush:", 0) == 0) r.errors.push_back(line);
        return r;
    }
};

}  // namespace test_support
