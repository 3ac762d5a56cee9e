#pragma once

#include "toolkit/clock.h"

#include <functional>
#include <vector>

// A clock that moves only when slept on or advanced by the test; records every sleep.
class ManualClock : public Clock {
public:
    std::int64_t NowMs() override { return now; }
    void SleepMs(std::int64_t milliseconds) override {
        sleeps.push_back(milliseconds);
        if (whileSleeping)
            whileSleeping();
        now += milliseconds;
    }

    std::int64_t now = 1'000'000;
    std::vector<std::int64_t> sleeps;
    // Runs at each sleep, while the sleeping code holds the thread.
    std::function<void()> whileSleeping;
};
