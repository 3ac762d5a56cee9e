/*
 * Rings add to an eventfd counter; a Qt notifier sees it become readable, and answer() empties it
 * before calling the handler.
 */
#include "media/doorbell.h"

#include "toolkit/failure.h"

#include <QSocketNotifier>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

Doorbell::Doorbell(std::function<void()> handler)
    : m_descriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_handler(std::move(handler)) {
    if (m_descriptor < 0)
        throw MediaFailure("The media notices cannot be set up: no event descriptor");
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { answer(); });
}

Doorbell::~Doorbell() {
    // The notifier must stop watching before its descriptor is closed.
    m_notifier.reset();
    ::close(m_descriptor);
}

void Doorbell::ring() noexcept {
    const std::uint64_t one = 1;
    // A full counter (2^64 - 2 rings unanswered) would still wake the handler, so a failed write is harmless.
    [[maybe_unused]] const ssize_t written = ::write(m_descriptor, &one, sizeof one);
}

void Doorbell::answer() {
    std::uint64_t rings = 0;
    // The read resets the counter: three rings give 3 and one handler call. On a zero counter it
    // fails at once instead of blocking.
    if (::read(m_descriptor, &rings, sizeof rings) == sizeof rings)
        m_handler();
}
