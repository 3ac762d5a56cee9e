#pragma once

#include "media/wakeup/thread_wakeup.h"

#include <functional>
#include <memory>

class QSocketNotifier;

// Wakes the event thread: wake() may be called from any thread, as ThreadWakeup's; the handler runs on the
// thread that made this, from its event loop, once for one or more wakes.
class EventLoopWakeup {
public:
    explicit EventLoopWakeup(std::function<void()> handler);
    ~EventLoopWakeup();
    EventLoopWakeup(const EventLoopWakeup&) = delete;
    EventLoopWakeup& operator=(const EventLoopWakeup&) = delete;

    void wake() noexcept { m_wakeup.wake(); }

private:
    ThreadWakeup m_wakeup;
    std::function<void()> m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
