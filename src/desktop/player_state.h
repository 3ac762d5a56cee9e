#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <string>

class QDBusObjectPath;
class TFormMain;

// What a remote control sees of the list playback, read from the window as it stands. The list's state
// lives in its controls: Pause is enabled exactly while a song plays, is paused or is waited for, and reads
// "Resume" while paused. The preview has no part in it.
enum class ListStatus { Stopped, Playing, Paused };
ListStatus listStatus(const TFormMain& form);
QString statusText(ListStatus status);

// The song being played or waited for is the one MediaPlayer2 names; its id names the row it was given
// from, CurrentSong.
QDBusObjectPath trackId(int row);
// "file://" and the path's bytes percent-encoded, so that a name that is not UTF-8 survives.
QString fileUrl(const std::string& path);
// The file name without directory and extension, decoded for display.
QString songTitle(const std::string& path);
// Empty while stopped; otherwise the track id, URL, title and, while the song is open, its length in µs.
QVariantMap songMetadata(const TFormMain& form);
// The list player's position in µs.
std::int64_t positionUs(const TFormMain& form);

// The properties that announce their changes: each is compared with the one last announced.
struct PlayerState {
    QString status;
    QVariantMap metadata;
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canSeek = false;

    static PlayerState of(const TFormMain& form);
    // The properties that differ from `before`, by their names on the bus.
    QVariantMap changedSince(const PlayerState& before) const;
};
