/*
 * Runs a handler from Qt's event loop when an eventfd becomes readable.
 */
#include "media/wakeup/event_loop_wakeup.h"

#include <QSocketNotifier>

EventLoopWakeup::EventLoopWakeup(std::function<void()> handler) : m_handler(std::move(handler)) {
    m_notifier = std::make_unique<QSocketNotifier>(m_wakeup.descriptor(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        // Draining the counter first means a wake during the handler activates the notifier again.
        if (m_wakeup.wait(std::chrono::milliseconds(0)))
            m_handler();
    });
}

EventLoopWakeup::~EventLoopWakeup() = default;
