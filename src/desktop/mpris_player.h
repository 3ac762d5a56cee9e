/*
 * Declares the player's D-Bus adaptor, whose properties are read through getters and whose public
 * slots are the callable methods. Qt exposes both under the names written here, so renaming one
 * changes the interface that clients see. The form is const here, so commands reach it only
 * through RemoteCommands.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

class RemoteCommands;
class TFormMain;

// org.mpris.MediaPlayer2.Player: the list playback as the window shows it, and its commands. Positions and
// lengths are µs. The rate and the volume are fixed.
class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ one)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(double Volume READ one)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ no)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ yes)
public:
    // The adaptor becomes a child of object, which deletes it.
    MprisPlayer(QObject* object, QDBusConnection connection, const TFormMain& form, RemoteCommands& commands);

    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong position() const;
    bool canGoNext() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    // Serves four properties; equal minimum and maximum rates tell clients that the speed cannot
    // change.
    double one() const { return 1.0; }
    bool yes() const { return true; }
    bool no() const { return false; }

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    // There is no song before: the list plays forward only.
    void Previous() {}
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    // The last parameter is not an argument on the bus: QtDBus fills in the call itself, which the
    // error reply needs.
    void OpenUri(const QString& Uri, const QDBusMessage& message);

signals:
    void Seeked(qlonglong Position);

private:
    // Kept to send OpenUri's error reply.
    QDBusConnection m_connection;
    const TFormMain& m_form;
    RemoteCommands& m_commands;
};
