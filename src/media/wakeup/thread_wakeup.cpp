/*
 * Sleeps and wakes through one non-blocking eventfd counter: a write adds to it, poll waits for
 * it, a read empties it.
 */
#include "media/wakeup/thread_wakeup.h"

#include "toolkit/failure.h"

#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

ThreadWakeup::ThreadWakeup() : m_descriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (m_descriptor < 0)
        throw MediaFailure("The sound cannot be played: no event descriptor");
}

ThreadWakeup::~ThreadWakeup() {
    ::close(m_descriptor);
}

void ThreadWakeup::wake() noexcept {
    const std::uint64_t one = 1;
    // A counter that is full already wakes the sleeper as well.
    [[maybe_unused]] const ssize_t written = ::write(m_descriptor, &one, sizeof one);
}

bool ThreadWakeup::wait(std::chrono::milliseconds timeout) noexcept {
    pollfd ready{m_descriptor, POLLIN, 0};
    // A signal that interrupts poll also gives false, possibly before the timeout.
    if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0)
        return false;
    // The read takes the whole sum and resets it to zero, so three wakes before a wait end one
    // wait.
    std::uint64_t wakes = 0;
    return ::read(m_descriptor, &wakes, sizeof wakes) == sizeof wakes;
}
