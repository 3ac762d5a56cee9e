/*
 * Hands a single-shot timer to the sleep that keeps windows alive; wakeUp() ends that sleep early
 * by restarting the timer at zero.
 */
#include "support/wake_up_clock.h"

#include <QTimer>

void WakeUpClock::SleepMs(std::int64_t milliseconds) {
    QTimer alarm;
    alarm.setSingleShot(true);
    alarm.start(giveUpMs);
    m_alarm = &alarm;
    if (whileSleeping)
        QTimer::singleShot(0, &alarm, whileSleeping);
    sleepKeepingWindowsAlive(alarm);
    m_alarm = nullptr;
    now += milliseconds;
}

void WakeUpClock::wakeUp() {
    if (m_alarm != nullptr)
        m_alarm->start(0);
}
