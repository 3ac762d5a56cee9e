/*
 * A stopped process cannot wake itself, so a forked child stops this one, sleeps, and resumes it.
 */
#include "support/program_stop.h"

#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

void stopThisProgramFor(int ms) {
    const pid_t program = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::kill(program, SIGSTOP);
        // Split into seconds and nanoseconds: 1500 ms gives 1 and 500000000.
        const timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
        ::nanosleep(&pause, nullptr);
        ::kill(program, SIGCONT);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}
