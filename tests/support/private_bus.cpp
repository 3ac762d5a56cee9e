/*
 * Starts a dbus-daemon for a test, takes its address from its standard output, and runs client
 * programs while this process goes on handling events. Clients learn the address from
 * environment(), which the caller hands to runWhileServing(); this process's own environment stays
 * unchanged.
 */
#include "support/private_bus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <csignal>
#include <sys/prctl.h>

PrivateBus::PrivateBus() {
    // The daemon ends with the test program, also when that one crashes.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With --nofork the daemon stays the direct child, so both terminate() and the parent-death
    // signal reach it.
    m_daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!m_daemon.waitForStarted(10000)) {
        m_failure = "dbus-daemon did not start: " + m_daemon.errorString();
        return;
    }
    // The address is the first line the daemon prints, once it listens.
    QByteArray said;
    const QDeadlineTimer deadline(10000);
    while (!said.contains('\n') && !deadline.hasExpired() && m_daemon.waitForReadyRead(100))
        said += m_daemon.readAllStandardOutput();
    m_address = QString::fromUtf8(said).trimmed();
    if (m_address.isEmpty())
        m_failure = "dbus-daemon gave no address: " + QString::fromUtf8(m_daemon.readAllStandardError());
}

PrivateBus::~PrivateBus() {
    // Nothing to end when the daemon never started or has already exited.
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

QProcessEnvironment PrivateBus::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
    return environment;
}

ChildResult runWhileServing(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& environment, int timeoutMs) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    ChildResult result;
    // A program that cannot start keeps the default exit code of -1, with the reason in err.
    if (!child.waitForStarted(10000)) {
        result.err = child.errorString();
        return result;
    }
    const QDeadlineTimer deadline(timeoutMs);
    // Alternates short rounds of event handling with a 1 ms wait for the child. Blocking in one
    // long wait would leave a child that talks to a window here without an answer until the
    // timeout; the short wait also keeps the loop from spinning when no events come.
    while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        child.waitForFinished(1);
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        result.err = "killed after " + QString::number(timeoutMs) + " ms: " + child.readAllStandardError();
        return result;
    }
    // exitCode() is meaningful only after a normal exit, so a crashed child reports -1.
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    result.out = QString::fromUtf8(child.readAllStandardOutput());
    result.err = QString::fromUtf8(child.readAllStandardError());
    return result;
}
