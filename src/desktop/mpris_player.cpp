/*
 * Answers property reads and method calls that arrive over D-Bus. Each read works its value out
 * from the form at that moment, so nothing is cached here. Commands are handed to RemoteCommands,
 * which, like the form, is held by reference and must outlive the adaptor.
 */
#include "desktop/mpris_player.h"

#include "app/form_main.h"
#include "desktop/player_state.h"
#include "desktop/remote_commands.h"

#include <QPushButton>
#include <QUrl>

MprisPlayer::MprisPlayer(QObject* object, QDBusConnection connection, const TFormMain& form,
                         RemoteCommands& commands)
    : QDBusAbstractAdaptor(object), m_connection(std::move(connection)), m_form(form), m_commands(commands) {
    // Passes seeks on as this adaptor's own signal. With this as the context, the connection ends
    // when the adaptor is destroyed.
    connect(&commands, &RemoteCommands::seeked, this, [this](std::int64_t at) { emit Seeked(at); });
}

QString MprisPlayer::playbackStatus() const {
    return statusText(listStatus(m_form));
}

QVariantMap MprisPlayer::metadata() const {
    return songMetadata(m_form);
}

qlonglong MprisPlayer::position() const {
    return positionUs(m_form);
}

bool MprisPlayer::canGoNext() const {
    return PlayerState::of(m_form).canGoNext;
}

bool MprisPlayer::canPlay() const {
    return PlayerState::of(m_form).canPlay;
}

bool MprisPlayer::canPause() const {
    return PlayerState::of(m_form).canPause;
}

bool MprisPlayer::canSeek() const {
    return PlayerState::of(m_form).canSeek;
}

void MprisPlayer::Play() {
    m_commands.play();
}

void MprisPlayer::Pause() {
    m_commands.pause();
}

void MprisPlayer::PlayPause() {
    m_commands.playPause();
}

void MprisPlayer::Stop() {
    m_commands.stop();
}

void MprisPlayer::Next() {
    m_commands.next();
}

void MprisPlayer::Seek(qlonglong Offset) {
    m_commands.seek(Offset);
}

void MprisPlayer::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    m_commands.setPosition(TrackId.path(), Position);
}

// Only local files can be added; any other URL is refused with the standard error.
void MprisPlayer::OpenUri(const QString& Uri, const QDBusMessage& message) {
    const QUrl url(Uri);
    if (!url.isLocalFile()) {
        // Stops QtDBus from sending its own empty reply when the slot returns, so the caller gets
        // just the error below.
        message.setDelayedReply(true);
        m_connection.send(message.createErrorReply(QDBusError::NotSupported, "Only file URIs can be opened"));
        return;
    }
    m_commands.open(url);
}
