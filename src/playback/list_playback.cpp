#include "app/form_main.h"

#include "playback/interval_wait.h"
#include "playback/playback_states.h"
#include "toolkit/failure.h"
#include "toolkit/list_box.h"

#include <QPushButton>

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

} // namespace

void TFormMain::ButtonPlayClick(QObject*) {
    CurrentSong = selectedOrFirst(*ListSong);
    ListSong->SetItemIndex(CurrentSong);
    loadRow(*this, CurrentSong);
    showPlaying(*this);
}

void TFormMain::ButtonPauseClick(QObject*) {
    showPaused(*this, ButtonPause->text() == "Pause");
    MediaPlayer2.Notify = false;
    MediaPlayer2.Pause();
}

void TFormMain::ButtonStopClick(QObject*) {
    MediaPlayer2.Stop();
    MediaPlayer2.Close();
    showAfterStop(*this);
}

void TFormMain::ButtonNextClick(QObject*) {
    CurrentSong = selectedOrFirst(*ListSong);
    if (CurrentSong < ListSong->Count() - 1) {
        ++CurrentSong;
        selectRow(*this, CurrentSong);
        MediaPlayer2.Close();
        loadRow(*this, CurrentSong);
        showNextSongPlaying(*this);
    } else {
        MediaPlayer2.Close();
        showAfterNextOnLastRow(*this);
    }
}

// The controls are in the playing state already when the next song starts: waiting changes none of them.
// A song that could not go on (its file failed part-way, the sound output went away) stops the list as
// Stop does and says why, instead of counting as finished or leaving the controls playing with nothing
// playing.
void TFormMain::MediaPlayer2Notify(QObject*) {
    if (MediaPlayer2.NotifyValue() == NotifyResult::Failure) {
        MediaPlayer2.Close();
        showAfterStop(*this);
        throw MediaFailure(MediaPlayer2.NotifyError());
    }
    if (MediaPlayer2.NotifyValue() != NotifyResult::Successful)
        return;
    if (CurrentSong < ListSong->Count() - 1) {
        ++CurrentSong;
        selectRow(*this, CurrentSong);
        MediaPlayer2.Close();
        MediaPlayer2.FileName = ListSong->Row(CurrentSong);
        waitBetweenSongs(*this);
        MediaPlayer2.Open();
        MediaPlayer2.Play();
    } else {
        MediaPlayer2.Close();
        showAfterLastSong(*this);
    }
}
