#include "toolkit/clock.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <thread>

namespace {

// The box or dialog shown modal over the other windows, if any.
QWindow* modalWindow() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::modalWindow()
               : nullptr;
}

} // namespace

void sleepKeepingWindowsAlive(QTimer& alarm) {
    // A round lasts while the modal window, or its absence, stays: input goes on to a modal window, which
    // Qt keeps from the windows beneath it; without one, input waits in its queue.
    while (alarm.isActive()) {
        QEventLoop loop;
        QObject::connect(&alarm, &QTimer::timeout, &loop, &QEventLoop::quit);
        QWindow* modal = modalWindow();
        if (modal != nullptr) {
            QObject::connect(modal, &QWindow::visibleChanged, &loop, &QEventLoop::quit);
            QObject::connect(modal, &QObject::destroyed, &loop, &QEventLoop::quit);
        }
        if (loop.exec(modal != nullptr ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) < 0)
            return; // the application quits
    }
}

std::int64_t SteadyClock::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepMs(std::int64_t milliseconds) {
    const std::int64_t end = NowMs() + milliseconds;
    if (QCoreApplication::instance() != nullptr) {
        QTimer alarm;
        alarm.setTimerType(Qt::PreciseTimer);
        alarm.setSingleShot(true);
        alarm.start(std::chrono::milliseconds(milliseconds));
        sleepKeepingWindowsAlive(alarm);
    }
    const std::int64_t left = end - NowMs();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
}
