/*
 * Fills the form's song list with generated tones through the browser, then lets a test drive
 * playback step by step. The audio is moved by hand and the event loop run after it, so that the
 * form's handlers react within the same call. controlsOf takes a snapshot that tests compare with
 * the constants in state.
 */
#include "playback/playback_fixture.h"

#include "support/wav_writer.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/spin_edit.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

PlaybackFixture::PlaybackFixture(std::vector<std::int64_t> lengthsMs) {
    // The files are written before SetDirectory lists the folder; an empty vector leaves the song
    // list empty.
    for (std::size_t row = 0; row < lengthsMs.size(); ++row)
        writeTone(song(static_cast<int>(row)), lengthsMs[row], WavSpec{8000, 1});
    form->FileList->SetDirectory(dir.path());
    form->AddAll->click();
}

void PlaybackFixture::select(int row) {
    form->ListSong->SetItemIndex(row);
}

void PlaybackFixture::advance(std::int64_t milliseconds) {
    // The end of a sound reaches the form as a queued notice, so its handlers run only in
    // processEvents.
    audio.advance(milliseconds);
    processEvents();
}

void PlaybackFixture::playToEnd() {
    audio.advanceToAnEnd();
    processEvents();
}

void PlaybackFixture::tick() {
    form->Dispatch([this] { form->TimerPositionDisplayTimer(form->TimerPositionDisplay); });
}

void PlaybackFixture::setInterval(const std::string& text) {
    form->SpinInterval->findChild<QLineEdit*>()->setText(QString::fromStdString(text));
}

Controls controlsOf(const TFormMain& w) {
    // The values follow the member order of Controls; two neighbouring bools swapped here would
    // still compile.
    return Controls{w.ButtonPlay->isEnabled(),           w.ButtonPause->isEnabled(),
                    w.ButtonPause->text().toStdString(), w.ButtonStop->isEnabled(),
                    w.ButtonNext->isEnabled(),           w.ButtonMinus->isEnabled(),
                    w.ButtonPlus->isEnabled(),           w.ButtonTestPlay->isEnabled(),
                    w.MenuFileNewSongList->isEnabled(),  w.MenuFileOpenSongList->isEnabled(),
                    w.TimerPositionDisplay->isActive(),  w.MediaPlayer2.Mode()};
}

void PrintTo(const Controls& c, std::ostream* out) {
    *out << "{play " << c.play << ", pause " << c.pause << " \"" << c.pauseCaption << "\", stop " << c.stop
         << ", next " << c.next << ", minus " << c.minus << ", plus " << c.plus << ", test play "
         << c.testPlay << ", new list " << c.newList << ", open list " << c.openList << ", timer " << c.timer
         << ", mode " << static_cast<int>(c.mode) << "}";
}

namespace state {
// play, pause, caption, stop, next, minus, plus, test play, new list, open list, timer, mode
const Controls startUp{false, false, "Pause", false, false, false,
                       false, true,  true,    true,  false, MediaMode::NotReady};
const Controls playing{true, true,  "Pause", true,  true, true,
                       true, false, false,   false, true, MediaMode::Playing};
const Controls paused{true, true,  "Resume", true,  true, true,
                      true, false, false,    false, true, MediaMode::Paused};
// Differs from playing only in the mode: the device is not open between two songs.
const Controls waiting{true, true,  "Pause", true,  true, true,
                       true, false, false,   false, true, MediaMode::NotReady};
const Controls afterStop{true,  false, "Pause", false, false, false,
                         false, true,  true,    true,  false, MediaMode::NotReady};
// Differs from afterStop only in test play, which stays disabled here.
const Controls afterLastSong{true,  false, "Pause", false, false, false,
                             false, false, true,    true,  false, MediaMode::NotReady};
// A copy made at start-up, so it must stay below afterLastSong in this file.
const Controls afterNextOnLastRow = afterLastSong;
} // namespace state
