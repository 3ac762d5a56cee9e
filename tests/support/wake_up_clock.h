#pragma once

#include "toolkit/clock.h"

#include <cstdint>
#include <functional>

class QTimer;

// A clock that moves only when the test wakes the code sleeping on it, while the sleep keeps the windows
// alive as the program's own does. A sleep that is never woken ends after `giveUpMs` of real time, so that a
// failing test cannot hang.
class WakeUpClock : public Clock {
public:
    std::int64_t NowMs() override { return now; }
    // Advances the clock by the time asked once woken.
    void SleepMs(std::int64_t milliseconds) override;
    // Ends the sleep under way, if any.
    void wakeUp();

    std::int64_t now = 1'000'000;
    int giveUpMs = 3000;
    // Runs from the sleep's event loop once a sleep has begun.
    std::function<void()> whileSleeping;

private:
    QTimer* m_alarm = nullptr;
};
