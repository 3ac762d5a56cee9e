#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A program a test starts, with an environment of the test's own, its output into a log file. It dies with
// the test program, and the destructor ends it (TERM, then KILL) and waits for it, so no test leaves a
// process behind.
class ChildProcess {
public:
    // `stdoutFile` empty: the output goes to `logFile` as well.
    ChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                 const std::string& logFile, const std::string& stdoutFile = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool running();
    void signal(int signal);
    // Sends `signal` and waits up to `timeoutMs` for the end; KILL after that. Returns the exit status.
    int end(int signal, int timeoutMs = 3000);
    // Waits for the program to end by itself; -1 when it has not within `timeoutMs` (it is killed then).
    int wait(int timeoutMs);

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

// Runs a program to its end (killed after `timeoutMs`) and returns its exit status; its output is appended
// to `logFile`, or written to `stdoutFile`.
int runProgram(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const std::string& logFile, int timeoutMs = 5000, const std::string& stdoutFile = {});
