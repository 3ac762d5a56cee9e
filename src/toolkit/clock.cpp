/*
 * Reads the steady clock in milliseconds and sleeps against it, first in a nested Qt event loop,
 * then by blocking the thread for whatever time is left.
 */
#include "toolkit/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

std::int64_t SteadyClock::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepMs(std::int64_t milliseconds) {
    const std::int64_t end = NowMs() + milliseconds;
    if (QCoreApplication::instance() != nullptr) {
        QEventLoop loop;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(std::chrono::milliseconds(milliseconds));
        // Timers and other events are still delivered here, so handlers may run and change the
        // caller's state before the sleep returns.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // If the loop returned at once from a sleep of 500 ms, about 500 are left; after a full run,
    // nothing is.
    const std::int64_t left = end - NowMs();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
}
