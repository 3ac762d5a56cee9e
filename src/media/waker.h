#pragma once

#include <chrono>

// Lets one thread sleep until another wakes it or a time has passed. wake() may be called from any thread,
// also from the audio callback: it neither locks nor allocates. It goes through an eventfd, so the thread
// sanitizer sees what the waking thread wrote before as written before the sleeper wakes.
class Waker {
public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    void wake() noexcept;
    // Returns once woken (by a wake() since the last wait) or after `timeout` (never, when negative).
    void wait(std::chrono::milliseconds timeout) noexcept;

private:
    int m_descriptor;
};
