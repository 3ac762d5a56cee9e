#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// Wakes the event thread from any thread: ring() may be called anywhere, also from the audio callback (it
// neither locks nor allocates); the handler runs on the thread that made the doorbell, from its event
// loop, once for one or more rings. The ring goes through an eventfd, so the thread sanitizer sees what
// the ringing thread wrote before as written before the handler runs.
class Doorbell {
public:
    explicit Doorbell(std::function<void()> handler);
    ~Doorbell();
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    void ring() noexcept;

private:
    void answer();

    int m_descriptor;
    std::function<void()> m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
