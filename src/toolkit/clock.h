#pragma once

#include <cstdint>

class QTimer;

// A monotonic millisecond clock that does not wrap, and a way to let time pass without spinning.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowMs() = 0;
    virtual void SleepMs(std::int64_t milliseconds) = 0;
};

// Runs a nested event loop until `alarm` times out (or the application quits), so that the windows repaint
// and answer the window manager and the buses meanwhile, while user input waits in its queue until the
// sleep is over. Only a modal box or dialog shown meanwhile (one in whose own loop the sleep was called)
// takes its input as it comes, and it closes when answered (input that came in the same burst as the answer
// then still passes, to the window beneath); the code that opened it goes on once the sleep has returned to
// its loop. A loop that such a box opens in turn (a context menu, a question) keeps the sleep from
// returning until it closes.
void sleepKeepingWindowsAlive(QTimer& alarm);

// The program's clock. Its sleep keeps the windows alive as above; a sleep that the loop cannot serve (no
// application object, or the application quitting) sleeps the thread for the rest of the time.
class SteadyClock : public Clock {
public:
    std::int64_t NowMs() override;
    void SleepMs(std::int64_t milliseconds) override;
};
