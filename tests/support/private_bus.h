#pragma once

#include <QProcess>
#include <QString>

// A session bus of the test's own: a dbus-daemon with the session configuration, started with the object
// and ended with it. Clients started with environment() find it; nothing reaches the user's own bus.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon could not start (the reason is in failure()).
    const QString& address() const { return m_address; }
    const QString& failure() const { return m_failure; }
    // The process's environment with this bus as the session bus.
    QProcessEnvironment environment() const;

private:
    QProcess m_daemon;
    QString m_address;
    QString m_failure;
};

// What a finished child process said.
struct ChildResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end while this thread's events are handled, so that it may talk to a window of
// this process. A child that outlives `timeoutMs` is killed and reported with exit code -1.
ChildResult runWhileServing(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& environment, int timeoutMs = 30000);
