/*
 * Starts a program with its input from /dev/null and its output in files, and can signal it, wait
 * for it or end it. The constructor forks and executes; afterwards the methods ask running(),
 * which collects the exit status once the child is gone and marks that by setting m_pid to -1.
 * runProgram() wraps one complete run and returns the exit code.
 */
#include "support/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The pointers refer into the given strings, which must outlive the result. The closing null marks
// the end of the array for execvpe.
std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (const std::string& s : strings)
        result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::vector<std::string>& environment, const std::string& logFile,
                           const std::string& stdoutFile) {
    // Everything the child needs is made before the fork: after it only async-signal-safe calls run.
    const std::vector<char*> argv = pointers(command);
    const std::vector<char*> envp = pointers(environment);
    // Close-on-exec drops the original descriptors in the new program, while the copies made by
    // dup2 stay open.
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int out =
        stdoutFile.empty() ? -1 : ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; the changed
        // parent id reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out >= 0 ? out : log, 1);
        ::dup2(log, 2);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    for (const int descriptor : {log, out, in})
        if (descriptor >= 0)
            ::close(descriptor);
}

ChildProcess::~ChildProcess() {
    // Blocks until the child is gone: SIGTERM first, then SIGKILL once the time limit of end() has
    // passed.
    end(SIGTERM);
}

bool ChildProcess::running() {
    if (m_pid <= 0)
        return false;
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid || (done < 0 && errno == ECHILD)) {
        m_status = status;
        // Once collected, the process id may be given to another process, so it must not be
        // signalled again.
        m_pid = -1;
        return false;
    }
    return true;
}

void ChildProcess::signal(int signal) {
    if (running())
        ::kill(m_pid, signal);
}

int ChildProcess::wait(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            end(SIGKILL);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // This is the raw waitpid status, to be read with WIFEXITED and WEXITSTATUS; -1 stands for a
    // timeout.
    return m_status;
}

int ChildProcess::end(int signal, int timeoutMs) {
    if (!running())
        return m_status;
    ::kill(m_pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            // SIGKILL cannot be caught or ignored, so this call waits without a time limit.
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_status = status;
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_status;
}

int runProgram(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const std::string& logFile, int timeoutMs, const std::string& stdoutFile) {
    ChildProcess program(command, environment, logFile, stdoutFile);
    const int status = program.wait(timeoutMs);
    // A timeout or death by a signal gives -1, while a failed exec shows as exit code 127.
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
