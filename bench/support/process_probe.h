// Runs a program as a whole process and reads what it used: the wall time
// from the fork before its exec to its exit, and its memory as the kernel
// accounts it at that exit (stopped there by a trace, before its memory is
// torn down). Linux only.
#pragma once

#include <string>
#include <vector>

struct ProcessRun {
    bool ok = false;         // it started, ran and exited with status 0
    std::string problem;     // why not, when !ok
    double seconds = 0;      // fork to exit
    double vmDataMB = 0;     // VmData at exit (heap and private mappings, touched or not), 10^6 bytes
    double vmHwmMB = 0;      // VmHWM: the most resident memory it had
    double vmPeakMB = 0;     // VmPeak: the most address space it had (code and stacks too): bounds VmData at any time
};

// `argv[0]` is the program's path; its standard output and error go to
// /dev/null.
ProcessRun RunProcess(const std::vector<std::string>& argv);
