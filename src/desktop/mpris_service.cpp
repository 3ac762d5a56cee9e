/*
 * Exports the window's playback on a D-Bus connection and reports its changes. The constructor
 * attaches the adaptors, registers the object, takes a name and only then starts listening to the
 * form and its buttons. What it hears leads to scheduleAnnouncement, which queues announceChanges,
 * where a fresh PlayerState is compared with the last one sent. If any step of the setup fails,
 * m_busName stays empty, and the destructor takes that as nothing to undo.
 */
#include "desktop/mpris_service.h"

#include "app/form_main.h"
#include "desktop/mpris_player.h"
#include "desktop/mpris_root.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

namespace {

const QString ObjectPath = "/org/mpris/MediaPlayer2";
const QString Name = "org.mpris.MediaPlayer2.tunedeck";

} // namespace

MprisService::MprisService(TFormMain& form, QDBusConnection connection)
    : m_form(form), m_connection(std::move(connection)), m_commands(form),
      m_announced(PlayerState::of(form)) {
    if (!m_connection.isConnected())
        return;
    // The adaptors become children of m_object, which deletes them.
    new MprisRoot(&m_object, m_commands);
    auto* player = new MprisPlayer(&m_object, m_connection, form, m_commands);
    // The object is registered before the name, so a client that sees the name appear already
    // finds the object behind it.
    if (!m_connection.registerObject(ObjectPath, &m_object, QDBusConnection::ExportAdaptors))
        return;
    // The first name granted wins; with process id 4321 the second candidate ends in
    // .instance4321.
    for (const QString& name :
         {Name, Name + ".instance" + QString::number(QCoreApplication::applicationPid())})
        if (m_connection.registerService(name)) {
            m_busName = name;
            break;
        }
    if (m_busName.isEmpty()) {
        m_connection.unregisterObject(ObjectPath);
        return;
    }

    connect(&form, &TFormMain::EventHandled, this, &MprisService::scheduleAnnouncement);
    for (QPushButton* button : {form.ButtonPlay, form.ButtonPause, form.ButtonStop, form.ButtonNext,
                                form.ButtonMinus, form.ButtonPlus})
        button->installEventFilter(this);
    // A seek with the window's own buttons moves the song as a remote's would.
    for (QPushButton* button : {form.ButtonMinus, form.ButtonPlus})
        connect(button, &QPushButton::clicked, player, [this, player] {
            if (m_form.MediaPlayer2.IsOpen())
                emit player->Seeked(positionUs(m_form));
        });
}

MprisService::~MprisService() {
    if (m_busName.isEmpty())
        return;
    m_connection.unregisterService(m_busName);
    m_connection.unregisterObject(ObjectPath);
}

bool MprisService::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        scheduleAnnouncement();
    // The filter only watches; returning false lets the button handle the event as usual.
    return false;
}

// One announcement for all the changes a handler made, with their final values.
void MprisService::scheduleAnnouncement() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &MprisService::announceChanges);
}

void MprisService::announceChanges() {
    // Cleared before the state is read, so that a later change queues a new announcement.
    m_scheduled = false;
    const PlayerState now = PlayerState::of(m_form);
    const QVariantMap changed = now.changedSince(m_announced);
    m_announced = now;
    // A state that changed and went back before the timer fired, such as Playing, Paused, Playing,
    // sends no signal.
    if (changed.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    // The arguments are the interface, the new values and the names of invalidated properties;
    // that last list is empty because each changed value is sent along.
    signal << QString("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    m_connection.send(signal);
}
