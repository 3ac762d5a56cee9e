#pragma once

#include <cstdint>

// A monotonic millisecond clock that does not wrap, and a way to let time pass without spinning.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowMs() = 0;
    virtual void SleepMs(std::int64_t milliseconds) = 0;
};

// The program's clock. Its sleep keeps the windows alive: it runs a nested event loop, so that they repaint
// and answer the window manager and the buses meanwhile, while user input waits in its queue until the
// sleep is over. A sleep that the loop cannot serve (no application object, or the application quitting)
// sleeps the thread for the rest of the time.
class SteadyClock : public Clock {
public:
    std::int64_t NowMs() override;
    void SleepMs(std::int64_t milliseconds) override;
};
