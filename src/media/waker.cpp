/*
 * Sleeps by polling an eventfd that wake() counts up; a wake sent before wait() stays counted and
 * ends that wait at once.
 */
#include "media/waker.h"

#include "toolkit/failure.h"

#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

Waker::Waker() : m_descriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (m_descriptor < 0)
        throw MediaFailure("The sound cannot be decoded ahead: no event descriptor");
}

Waker::~Waker() {
    ::close(m_descriptor);
}

void Waker::wake() noexcept {
    const std::uint64_t one = 1;
    // A counter that is full already wakes the sleeper as well.
    [[maybe_unused]] const ssize_t written = ::write(m_descriptor, &one, sizeof one);
}

void Waker::wait(std::chrono::milliseconds timeout) noexcept {
    pollfd ready{m_descriptor, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(timeout.count())) > 0) {
        std::uint64_t wakes = 0;
        // Sets the count back to 0; otherwise every later wait would return at once.
        [[maybe_unused]] const ssize_t got = ::read(m_descriptor, &wakes, sizeof wakes);
    }
}
