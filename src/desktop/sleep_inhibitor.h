#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class TFormMain;

// Keeps the desktop from suspending for idleness while sound plays: while the song list plays (the waits
// between songs included; not while it is paused) or a preview sounds, it holds a request of the desktop
// portal's Inhibit interface (suspend), and closes it once the sound ends, however it ends, and when the
// object goes (the program exits). Every call is asynchronous: without a portal, or with one that does not
// answer, nothing fails and nothing waits. A request is closed also when its answer has not come yet.
class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    SleepInhibitor(TFormMain& form, QDBusConnection connection);
    ~SleepInhibitor() override;

private:
    void scheduleUpdate();
    void update();
    void inhibit();
    void release();
    void close(const QString& request);

    TFormMain& m_form;
    QDBusConnection m_connection;
    bool m_scheduled = false;
    bool m_inhibiting = false;
    int m_requests = 0;
    // The request held for the sound now playing; empty when none.
    QString m_request;
};
