#include "app/form_main.h"

#include "playback/interval_wait.h"
#include "toolkit/list_box.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

int selectedOrFirst(const ListBox& list) {
    return list.ItemIndex() < 0 ? 0 : list.ItemIndex();
}

// Both lists select row r and show the same first row; the length list may not have row r.
void selectRow(TFormMain& form, int row) {
    form.ListSong->SetItemIndex(row);
    form.ListTime->SetItemIndex(row);
    form.ListTime->SetTopIndex(form.ListSong->TopIndex());
}

void loadRow(TFormMain& form, int row) {
    form.MediaPlayer2.FileName = form.ListSong->Row(row);
    form.MediaPlayer2.Open();
    form.MediaPlayer2.Play();
}

// An enabled timer keeps its rhythm.
void enableTimer(QTimer& timer) {
    if (!timer.isActive())
        timer.start();
}

// The state after the list ended by itself or through Next: the preview stays disabled.
void endOfList(TFormMain& form) {
    form.MediaPlayer2.Close();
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

void TFormMain::ButtonPlayClick(QObject*) {
    CurrentSong = selectedOrFirst(*ListSong);
    ListSong->SetItemIndex(CurrentSong);
    loadRow(*this, CurrentSong);
    ButtonPause->setEnabled(true);
    ButtonPause->setText("Pause");
    ButtonMinus->setEnabled(true);
    ButtonPlus->setEnabled(true);
    ButtonStop->setEnabled(true);
    ButtonNext->setEnabled(true);
    ButtonTestPlay->setEnabled(false);
    MenuFileNewSongList->setEnabled(false);
    MenuFileOpenSongList->setEnabled(false);
    enableTimer(*TimerPositionDisplay);
}

void TFormMain::ButtonPauseClick(QObject*) {
    ButtonPause->setText(ButtonPause->text() == "Pause" ? "Resume" : "Pause");
    MediaPlayer2.Notify = false;
    MediaPlayer2.Pause();
}

void TFormMain::ButtonStopClick(QObject*) {
    MediaPlayer2.Stop();
    MediaPlayer2.Close();
    TimerPositionDisplay->stop();
    LabelPosition->setText("0:0");
    ButtonMinus->setEnabled(false);
    ButtonPlus->setEnabled(false);
    ButtonPause->setEnabled(false);
    ButtonPause->setText("Pause");
    ButtonNext->setEnabled(false);
    ButtonTestPlay->setEnabled(true);
    ButtonStop->setEnabled(false);
    MenuFileNewSongList->setEnabled(true);
    MenuFileOpenSongList->setEnabled(true);
}

void TFormMain::ButtonNextClick(QObject*) {
    CurrentSong = selectedOrFirst(*ListSong);
    if (CurrentSong < ListSong->Count() - 1) {
        ++CurrentSong;
        selectRow(*this, CurrentSong);
        MediaPlayer2.Close();
        loadRow(*this, CurrentSong);
        ButtonMinus->setEnabled(true);
        ButtonPlus->setEnabled(true);
        ButtonPause->setEnabled(true);
        ButtonPause->setText("Pause");
        enableTimer(*TimerPositionDisplay);
    } else {
        endOfList(*this);
    }
}

void TFormMain::MediaPlayer2Notify(QObject*) {
    if (MediaPlayer2.NotifyValue() != NotifyResult::Successful)
        return;
    if (CurrentSong < ListSong->Count() - 1) {
        ++CurrentSong;
        selectRow(*this, CurrentSong);
        MediaPlayer2.Close();
        MediaPlayer2.FileName = ListSong->Row(CurrentSong);
        waitBetweenSongs(services().clock, *SpinInterval);
        MediaPlayer2.Open();
        MediaPlayer2.Play();
    } else {
        endOfList(*this);
        LabelPosition->setText("0:0");
    }
}
