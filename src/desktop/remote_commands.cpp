/*
 * Turns remote commands into clicks, menu actions and dispatched calls on the form. Except for
 * raise, each public command hands a lambda to later, which passes it through the event loop, then
 * whenFree, then a check for a modal box. The lambdas read the playback state when they run, not
 * when the command arrives, so queued commands see the effect of earlier ones. seek and
 * setPosition both end in seekToMs, which emits seeked.
 */
#include "desktop/remote_commands.h"

#include "app/form_main.h"
#include "desktop/dropped_songs.h"
#include "desktop/player_state.h"

#include <QAction>
#include <QApplication>
#include <QDBusObjectPath>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <limits>

RemoteCommands::RemoteCommands(TFormMain& form) : m_form(form) {}

void RemoteCommands::later(std::function<void()> command) {
    // With this object as the timer's context, a command still waiting on the timer is dropped
    // when the object is destroyed.
    QTimer::singleShot(0, this, [this, command = std::move(command)] {
        m_form.whenFree([command] {
            if (QApplication::activeModalWidget() == nullptr)
                command();
        });
    });
}

void RemoteCommands::play() {
    later([this] {
        switch (listStatus(m_form)) {
        case ListStatus::Stopped:
            m_form.ButtonPlay->click();
            break;
        case ListStatus::Paused:
            m_form.ButtonPause->click();
            break;
        case ListStatus::Playing:
            break;
        }
    });
}

void RemoteCommands::pause() {
    later([this] {
        if (listStatus(m_form) == ListStatus::Playing)
            m_form.ButtonPause->click();
    });
}

void RemoteCommands::playPause() {
    later([this] {
        (listStatus(m_form) == ListStatus::Stopped ? m_form.ButtonPlay : m_form.ButtonPause)->click();
    });
}

void RemoteCommands::stop() {
    later([this] { m_form.ButtonStop->click(); });
}

void RemoteCommands::next() {
    later([this] { m_form.ButtonNext->click(); });
}

// The target is kept within 0 and the largest position, so that the step the handler adds cannot wrap.
void RemoteCommands::seekToMs(std::int64_t targetMs) {
    // A click on a disabled button does nothing by itself, but this path bypasses the buttons and
    // must test them.
    if (!m_form.ButtonMinus->isEnabled() || !m_form.ButtonPlus->isEnabled())
        return;
    const std::int64_t from = m_form.MediaPlayer2.Position();
    // A target of -500 becomes 0, so from position 2000 the step is -2000.
    const std::int64_t to = std::clamp<std::int64_t>(targetMs, 0, std::numeric_limits<std::int32_t>::max());
    bool moved = false;
    m_form.Dispatch([&] {
        m_form.seekSongBy(static_cast<std::int32_t>(to - from));
        // Reached only once seekSongBy has returned; if it throws or is not run, no seeked signal
        // follows.
        moved = true;
    });
    if (moved)
        emit seeked(positionUs(m_form));
}

void RemoteCommands::seek(std::int64_t offsetUs) {
    // The position is read when the command runs, so two queued seeks add up. The division drops
    // fractions of a millisecond: 1500 µs moves by 1 ms.
    later([this, offsetUs] { seekToMs(m_form.MediaPlayer2.Position() + offsetUs / 1000); });
}

void RemoteCommands::setPosition(const QString& trackPath, std::int64_t positionUs) {
    later([this, trackPath, positionUs] {
        // A request that names a row other than the current one by now is dropped.
        if (listStatus(m_form) == ListStatus::Stopped || trackPath != trackId(m_form.CurrentSong).path())
            return;
        // With a song of 180000 ms, positions above 180000000 µs are refused, not clamped. While
        // the song is not open there is no length to compare with.
        if (positionUs < 0 ||
            (m_form.MediaPlayer2.IsOpen() && positionUs > std::int64_t{m_form.MediaPlayer2.Length()} * 1000))
            return;
        seekToMs(positionUs / 1000);
    });
}

void RemoteCommands::open(const QUrl& url) {
    later([this, url] { m_form.Dispatch([this, url] { addDroppedSongs(m_form, {url}); }); });
}

void RemoteCommands::raise() {
    // Clears only the minimized flag, so a maximized window comes back maximized.
    m_form.setWindowState(m_form.windowState() & ~Qt::WindowMinimized);
    m_form.show();
    m_form.raise();
    m_form.activateWindow();
}

void RemoteCommands::quit() {
    later([this] { m_form.MenuFileExit->trigger(); });
}
