#pragma once

#include <chrono>

// Wakes a thread that sleeps in wait(): wake() may be called from any thread, also from an output's own
// thread (it neither locks nor allocates). It goes through an eventfd, so the thread sanitizer sees what
// the waking thread wrote before as written before the sleeper wakes.
class ThreadWakeup {
public:
    ThreadWakeup();
    ~ThreadWakeup();
    ThreadWakeup(const ThreadWakeup&) = delete;
    ThreadWakeup& operator=(const ThreadWakeup&) = delete;

    void wake() noexcept;
    // Returns true once woken (by a wake() since the last wait), false after `timeout` (never, when
    // negative; at once, when 0).
    bool wait(std::chrono::milliseconds timeout) noexcept;
    // Readable while a wake is pending, for an event loop to watch.
    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};
