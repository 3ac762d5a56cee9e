/*
 * Runs the window and its bus service inside the test process, while command-line clients call
 * them from child processes. The constructor makes the song files, fills the list and then
 * publishes the service; the helpers that call or advance it handle pending events before they
 * return. Signals are collected over a further connection to the same private bus.
 */
#include "remote_fixture.h"

#include "support/wav_writer.h"
#include "toolkit/file_list_box.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QPushButton>
#include <atomic>
#include <gtest/gtest.h>

namespace {

QString uniqueConnectionName() {
    // QtDBus keeps connections by name and would hand back the open one for a repeated name, so
    // the counter gives tunedeck-test-1, tunedeck-test-2 and so on.
    static std::atomic<int> made{0};
    return "tunedeck-test-" + QString::number(++made);
}

} // namespace

QDBusConnection RemoteFixture::connect(const PrivateBus& bus) {
    return QDBusConnection::connectToBus(bus.address(), uniqueConnectionName());
}

// `bus` is declared before `connection`, so its address is ready when the connection is made.
RemoteFixture::RemoteFixture(int songs) : connection(connect(bus)) {
    if (bus.address().isEmpty())
        ADD_FAILURE() << bus.failure().toStdString();
    for (int row = 0; row < songs; ++row)
        writeTone(song(row), 3000, WavSpec{8000, 1});
    form->FileList->SetDirectory(dir.path());
    if (songs > 0)
        form->AddAll->click();
    service = std::make_unique<MprisService>(*form, connection);
    if (service->busName().isEmpty())
        ADD_FAILURE() << "the window took no name on the bus";
}

RemoteFixture::~RemoteFixture() {
    // The service has to go while its connection is open; left to the members' own destruction, it
    // would outlive the disconnect.
    service.reset();
    QDBusConnection::disconnectFromBus(connection.name());
}

QString RemoteFixture::playerctl(const QStringList& arguments) {
    const ChildResult result =
        runWhileServing("playerctl", QStringList{"--player=tunedeck"} + arguments, bus.environment());
    processEvents();
    // A failure comes back as text starting like "failed (1): ", so a comparison with the expected
    // output shows the reason.
    if (result.exitCode != 0)
        return "failed (" + QString::number(result.exitCode) + "): " + result.err.trimmed();
    return result.out.trimmed();
}

ChildResult RemoteFixture::dbusSend(const QStringList& arguments) {
    const ChildResult result = runWhileServing(
        "dbus-send",
        QStringList{"--session", "--print-reply", "--dest=" + service->busName(), "/org/mpris/MediaPlayer2"} +
            arguments,
        bus.environment());
    processEvents();
    return result;
}

void RemoteFixture::advance(std::int64_t milliseconds) {
    audio.advance(milliseconds);
    processEvents();
}

void RemoteFixture::playToEnd() {
    audio.advanceToAnEnd();
    processEvents();
}

bool RemoteFixture::waitFor(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(2000);
    // The condition is tested before the deadline, so one that holds already returns without
    // handling events, and what the last round brought still counts.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

SignalRecorder::SignalRecorder(const PrivateBus& bus, const QString& service)
    : m_connection(QDBusConnection::connectToBus(bus.address(), uniqueConnectionName())) {
    const QString path = "/org/mpris/MediaPlayer2";
    if (!m_connection.connect(service, path, "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                              SLOT(propertiesChanged(QString, QVariantMap, QStringList))) ||
        !m_connection.connect(service, path, "org.mpris.MediaPlayer2.Player", "Seeked", this,
                              SLOT(seeked(qlonglong))))
        ADD_FAILURE() << "cannot listen to the window's signals";
    // A call after the match rules: once the bus has answered it, it has taken them.
    m_connection.interface()->serviceOwner(service);
}

SignalRecorder::~SignalRecorder() {
    QDBusConnection::disconnectFromBus(m_connection.name());
}

void SignalRecorder::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList&) {
    // The subscription covers the whole object, so changes of its other interfaces would arrive
    // here as well; they are dropped.
    if (interface == "org.mpris.MediaPlayer2.Player")
        changes.push_back(changed);
}

void SignalRecorder::seeked(qlonglong position) {
    seeks.push_back(position);
}
