#pragma once

#include "desktop/mpris_service.h"
#include "support/form_fixture.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

// The real window with songs of three seconds on its list (added with AddAll; with none, the window is as
// at start-up), published on a bus of its own, and driven from outside by real clients: playerctl and
// dbus-send.
struct RemoteFixture : FormFixture {
    explicit RemoteFixture(int songs = 3);
    ~RemoteFixture();

    std::string song(int row) const { return dir.file("song" + std::to_string(row) + ".wav"); }
    // playerctl aimed at this window; its trimmed standard output, or the failure.
    QString playerctl(const QStringList& arguments);
    // dbus-send with a reply, aimed at this window's object.
    ChildResult dbusSend(const QStringList& arguments);
    QString status() { return playerctl({"status"}); }
    // Lets sound pass and handles what follows.
    void advance(std::int64_t milliseconds);
    // Lets the playing song end and handles what follows.
    void playToEnd();
    // Handles events until `done` holds or two seconds have passed; whether it held.
    static bool waitFor(const std::function<bool()>& done);

    TempDir dir;
    PrivateBus bus;
    QDBusConnection connection;
    std::unique_ptr<MprisService> service;

private:
    static QDBusConnection connect(const PrivateBus& bus);
};

// A client of the bus in this process, recording the signals the window's object sends.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    SignalRecorder(const PrivateBus& bus, const QString& service);
    ~SignalRecorder() override;

    // The changed properties of each PropertiesChanged of the player interface, in order.
    std::vector<QVariantMap> changes;
    // The position of each Seeked, in µs.
    std::vector<qlonglong> seeks;

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&);
    void seeked(qlonglong position);

private:
    QDBusConnection m_connection;
};
