/*
 * Forks a child that asks to be traced and stops itself, so the parent can set the trace options
 * before the program is loaded. The parent then resumes it after each stop, passing its signals
 * on, until the kernel reports that it is about to exit. There it takes the time and the memory
 * figures, then lets the process finish to learn its status.
 */
#include "support/process_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace {

// "VmData:   21160 kB" -> 21.16.
double StatusMB(const std::string& status, const char* key) {
    // stod skips the blanks after the key and stops at the unit. A kB here is 1024 bytes, so 20000
    // gives 20.48; a missing key gives 0.
    const size_t at = status.find(key);
    if (at == std::string::npos) return 0;
    return std::stod(status.substr(at + std::char_traits<char>::length(key))) * 1024 / 1e6;
}

}  // namespace

ProcessRun RunProcess(const std::vector<std::string>& argv) {
    ProcessRun run;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        run.problem = "fork failed";
        return run;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent; the caller sees exit status 127.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL)) != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        run.problem = "cannot trace the process";
        return run;
    }
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    for (;;) {
        if (waitpid(pid, &status, 0) < 0) break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        // The event number sits above the stop signal in status. The memory figures can still be
        // read at this stop, but not after the exit.
        if (WIFSTOPPED(status) && (status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::ifstream f("/proc/" + std::to_string(pid) + "/status");
            const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            run.vmDataMB = StatusMB(text, "VmData:");
            run.vmHwmMB = StatusMB(text, "VmHWM:");
            run.vmPeakMB = StatusMB(text, "VmPeak:");
            ptrace(PTRACE_CONT, pid, nullptr, nullptr);
            continue;
        }
        // Signals other than the trace's own (the exec's SIGTRAP) go on to the process.
        int sig = WIFSTOPPED(status) ? WSTOPSIG(status) : 0;
        // Passed on, SIGTRAP would by default kill the program.
        if (sig == SIGTRAP) sig = 0;
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok)
        run.problem = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : "killed by signal " + std::to_string(WTERMSIG(status));
    return run;
}
