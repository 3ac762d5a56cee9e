#pragma once

#include "desktop/player_state.h"
#include "desktop/remote_commands.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

class TFormMain;

// The window as a media player on a bus: /org/mpris/MediaPlayer2 with the MPRIS root and player
// interfaces, under org.mpris.MediaPlayer2.tunedeck, or, while another player holds that name,
// org.mpris.MediaPlayer2.tunedeck.instance<pid>. Without a bus, or without either name, the window works
// as before and nothing is shown on a bus.
//
// Every change of the status, the song and the enabled playback buttons is announced with
// PropertiesChanged, once the handler that made it has returned (changes to the buttons' enabled state
// made outside any handler are seen too).
class MprisService : public QObject {
    Q_OBJECT
public:
    MprisService(TFormMain& form, QDBusConnection connection);
    ~MprisService() override;

    // The name taken on the bus; empty when none.
    const QString& busName() const { return m_busName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleAnnouncement();
    void announceChanges();

    TFormMain& m_form;
    QDBusConnection m_connection;
    QObject m_object;
    RemoteCommands m_commands;
    QString m_busName;
    PlayerState m_announced;
    bool m_scheduled = false;
};
