/*
 * Answers a desktop's questions about the player from fixed values, which Qt reads through the
 * declared properties, while the two slots are the calls that act, for which the adaptor keeps a
 * reference to the window's commands.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

class RemoteCommands;

// org.mpris.MediaPlayer2: who the player is, and raising and quitting it.
class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanSetFullscreen READ no)
    Q_PROPERTY(bool Fullscreen READ no)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    MprisRoot(QObject* object, RemoteCommands& commands);

    QString identity() const { return "Tunedeck"; }
    // By MPRIS's rule, the desktop file's name without its ".desktop" ending.
    QString desktopEntry() const { return "tunedeck"; }
    // Backs both CanRaise and CanQuit, so changing it changes both.
    bool yes() const { return true; }
    bool no() const { return false; }
    // addDroppedSongs counts a URL of any other scheme as not a song.
    QStringList supportedUriSchemes() const { return {"file"}; }
    // The types of the songs the list plays, as the desktop's shared MIME database names them.
    QStringList supportedMimeTypes() const {
        return {"audio/x-wav", "audio/wav",          "audio/vnd.wave",   "audio/flac", "audio/x-flac",
                "audio/ogg",   "audio/x-vorbis+ogg", "audio/x-opus+ogg", "audio/opus", "audio/mpeg"};
    }

public slots:
    // Qt exports public slots under their own names, so the capitals here are part of the bus
    // interface.
    void Raise();
    void Quit();

private:
    RemoteCommands& m_commands;
};
