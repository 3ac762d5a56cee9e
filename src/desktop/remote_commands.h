#pragma once

#include <QObject>
#include <QUrl>
#include <cstdint>
#include <functional>

class TFormMain;

// The commands of a remote control, each given to the window as the control it stands for would give it.
// A command runs later, from the event loop, so that the caller's answer goes out first and a box that the
// handler opens never holds it up; one that comes while a handler holds the event thread runs after that
// handler, as a click would. It then runs only while no modal box is open (the window takes no input
// meanwhile) and only when its control is enabled; otherwise it does nothing.
class RemoteCommands : public QObject {
    Q_OBJECT
public:
    explicit RemoteCommands(TFormMain& form);

    // As a media player's Play, Pause and PlayPause mean them: stopped, Play and PlayPause press Play;
    // paused, Play and PlayPause press Pause/Resume to resume; playing, Pause and PlayPause press it to
    // pause. Otherwise they do nothing.
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    // Moves the list's song by offsetUs from where it is, as -3 and +3 move it; not before its start.
    void seek(std::int64_t offsetUs);
    // Moves the list's song to positionUs when trackPath names the song being played and the position lies
    // within it; otherwise nothing.
    void setPosition(const QString& trackPath, std::int64_t positionUs);
    // Adds local files and directories as a drop onto the song list would.
    void open(const QUrl& url);
    void raise();
    // File > Exit: the settings are written, then the window closes.
    void quit();

signals:
    // After a seek that moved the song; the new position in µs.
    void seeked(std::int64_t positionUs);

private:
    void later(std::function<void()> command);
    void seekToMs(std::int64_t targetMs);

    TFormMain& m_form;
};
