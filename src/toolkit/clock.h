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
// sleep is over. Only a modal box or dialog shown meanwhile (one in whose own loop the sleep was called)
// takes its input as it comes, and it closes when answered; the code that opened it goes on once the sleep
// has returned to its loop. A loop that such a box opens in turn (a context menu, a question) keeps the sleep
// from returning until it closes. A sleep that the loop cannot serve (no application object, or the
// application quitting) sleeps the thread for the rest of the time.
class SteadyClock : public Clock {
public:
    std::int64_t NowMs() override;
    void SleepMs(std::int64_t milliseconds) override;
};
