/*
 * Puts the form's buttons, menu entries, position label and timer into the state that a playback
 * or preview step calls for. The functions keep no state of their own: a control that one does not
 * touch carries over from the state shown before, so the result also depends on what was shown
 * last. The two entries into playing share one helper and the three idle states another; the
 * public functions add what differs.
 */
#include "playback/playback_states.h"

#include "app/form_main.h"
#include "toolkit/list_box.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// An enabled timer keeps its rhythm.
void runTimer(QTimer& timer) {
    // start() on an active QTimer begins its interval anew, which would put off the next position
    // update at a song change.
    if (!timer.isActive())
        timer.start();
}

void enableSongControls(TFormMain& form) {
    form.ButtonPause->setEnabled(true);
    // Undoes a "Resume" that a pause may have left behind.
    form.ButtonPause->setText("Pause");
    form.ButtonMinus->setEnabled(true);
    form.ButtonPlus->setEnabled(true);
}

// The controls that every idle state shares: nothing to pause, seek, skip or stop; the list can be
// replaced again.
void disableSongControls(TFormMain& form) {
    form.ButtonMinus->setEnabled(false);
    form.ButtonPlus->setEnabled(false);
    form.ButtonPause->setText("Pause");
    form.ButtonPause->setEnabled(false);
    form.ButtonStop->setEnabled(false);
    form.ButtonNext->setEnabled(false);
    form.MenuFileOpenSongList->setEnabled(true);
    form.MenuFileNewSongList->setEnabled(true);
    form.TimerPositionDisplay->stop();
}

} // namespace

void showPlaying(TFormMain& form) {
    enableSongControls(form);
    form.ButtonStop->setEnabled(true);
    form.ButtonNext->setEnabled(true);
    form.ButtonTestPlay->setEnabled(false);
    form.MenuFileNewSongList->setEnabled(false);
    form.MenuFileOpenSongList->setEnabled(false);
    runTimer(*form.TimerPositionDisplay);
}

void showNextSongPlaying(TFormMain& form) {
    enableSongControls(form);
    runTimer(*form.TimerPositionDisplay);
}

void showPaused(TFormMain& form, bool paused) {
    form.ButtonPause->setText(paused ? "Resume" : "Pause");
}

void showAfterStop(TFormMain& form) {
    disableSongControls(form);
    form.LabelPosition->setText("0:0");
    form.ButtonTestPlay->setEnabled(true);
}

void showAfterLastSong(TFormMain& form) {
    disableSongControls(form);
    form.LabelPosition->setText("0:0");
}

void showAfterNextOnLastRow(TFormMain& form) {
    disableSongControls(form);
}

void showPreviewing(TFormMain& form) {
    form.ButtonPlay->setEnabled(false);
    form.ButtonStop->setEnabled(false);
    // The caption doubles as the preview's state: ButtonTestPlayClick starts a preview when it
    // reads "Play" and stops one otherwise, and adding songs enables Play only while it reads
    // "Play".
    form.ButtonTestPlay->setText("Stop");
}

void showPreviewStopped(TFormMain& form) {
    form.ButtonTestPlay->setText("Play");
    if (form.ListSong->Count() > 0)
        form.ButtonPlay->setEnabled(true);
}

void showPreviewEnded(TFormMain& form) {
    form.ButtonTestPlay->setText("Play");
}
