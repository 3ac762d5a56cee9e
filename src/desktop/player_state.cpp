/*
 * Derives what a bus client sees from the form's buttons and MediaPlayer2, keeping no state of its
 * own. listStatus is the base: statusText words it, and songMetadata uses it to decide whether
 * there is a song to describe. PlayerState::of gathers these into a snapshot, and changedSince
 * reduces two snapshots to the entries that differ.
 */
#include "desktop/player_state.h"

#include "app/form_main.h"
#include "toolkit/text.h"

#include <QByteArray>
#include <QDBusObjectPath>
#include <QPushButton>

ListStatus listStatus(const TFormMain& form) {
    if (!form.ButtonPause->isEnabled())
        return ListStatus::Stopped;
    // The button's caption is the only mark of a pause, so rewording it would make a paused list
    // read as playing.
    return form.ButtonPause->text() == "Resume" ? ListStatus::Paused : ListStatus::Playing;
}

QString statusText(ListStatus status) {
    switch (status) {
    case ListStatus::Playing:
        return "Playing";
    case ListStatus::Paused:
        return "Paused";
    case ListStatus::Stopped:
        break;
    }
    return "Stopped";
}

// Paths under /org/mpris are reserved to the interfaces themselves.
QDBusObjectPath trackId(int row) {
    // Row 3 becomes /org/tunedeck/row/3.
    return QDBusObjectPath(QString("/org/tunedeck/row/%1").arg(row));
}

QString fileUrl(const std::string& path) {
    return "file://" + QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/"));
}

QString songTitle(const std::string& path) {
    const std::string name = extractFileName(path);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes: a.b.wav gives a.b. A name whose only dot comes first, such as
    // .wav, is kept whole rather than becoming empty.
    return QString::fromUtf8(dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
}

QVariantMap songMetadata(const TFormMain& form) {
    if (listStatus(form) == ListStatus::Stopped)
        return {};
    const std::string& song = form.MediaPlayer2.FileName;
    QVariantMap metadata{{"mpris:trackid", QVariant::fromValue(trackId(form.CurrentSong))},
                         {"xesam:url", fileUrl(song)},
                         {"xesam:title", songTitle(song)}};
    // Milliseconds become microseconds, 2500 giving 2500000. The value is widened before the
    // multiplication, because a 32-bit product would overflow past 2147483 ms, about 35 minutes.
    if (form.MediaPlayer2.IsOpen())
        metadata.insert("mpris:length", qlonglong{form.MediaPlayer2.Length()} * 1000);
    return metadata;
}

std::int64_t positionUs(const TFormMain& form) {
    return std::int64_t{form.MediaPlayer2.Position()} * 1000;
}

PlayerState PlayerState::of(const TFormMain& form) {
    // The values are matched to the members by position, so their order must follow the
    // declaration in PlayerState.
    return {statusText(listStatus(form)), songMetadata(form),
            form.ButtonPlay->isEnabled(), form.ButtonPause->isEnabled(),
            form.ButtonNext->isEnabled(), form.ButtonMinus->isEnabled() && form.ButtonPlus->isEnabled()};
}

QVariantMap PlayerState::changedSince(const PlayerState& before) const {
    QVariantMap changed;
    // Generic, because the compared values are strings, maps and booleans; each name must be
    // spelled as the bus property is.
    const auto compare = [&](const char* name, const auto& now, const auto& then) {
        if (now != then)
            changed.insert(name, QVariant::fromValue(now));
    };
    compare("PlaybackStatus", status, before.status);
    compare("Metadata", metadata, before.metadata);
    compare("CanPlay", canPlay, before.canPlay);
    compare("CanPause", canPause, before.canPause);
    compare("CanGoNext", canGoNext, before.canGoNext);
    compare("CanSeek", canSeek, before.canSeek);
    return changed;
}
