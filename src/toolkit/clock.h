#pragma once

#include <cstdint>

// A monotonic millisecond clock that does not wrap, and a way to let time pass without spinning.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowMs() = 0;
    virtual void SleepMs(std::int64_t milliseconds) = 0;
};

class SteadyClock : public Clock {
public:
    std::int64_t NowMs() override;
    void SleepMs(std::int64_t milliseconds) override;
};
