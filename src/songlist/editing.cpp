#include "app/form_main.h"

#include "toolkit/list_box.h"
#include "toolkit/message_boxes.h"
#include "toolkit/text.h"

#include <QLabel>
#include <QPushButton>

// ListTime may be shorter than ListSong (songs added after the last count): deleting, selecting or
// scrolling to a row it lacks does nothing there, while exchanging rows it lacks fails.
// CurrentSong is left alone: a running playback keeps its index, whatever song now stands there.

namespace {

constexpr const char* NoSongSelected = "No song is selected.";

// Moves the selected song by one row (-1 up, +1 down); nothing beyond the first or last row.
void moveSelectedSong(TFormMain& form, int step) {
    const int i = form.ListSong->ItemIndex();
    if (i < 0) {
        form.services().boxes.InfoBox(NoSongSelected);
        return;
    }
    const int j = i + step;
    if (j < 0 || j >= form.ListSong->Count())
        return;
    form.ListSong->Exchange(i, j);
    form.ListSong->SetItemIndex(j);
    if (form.ListTime->Count() == 0)
        return;
    form.ListTime->Exchange(i, j);
    form.ListTime->SetItemIndex(j);
}

void mirrorSelection(const ListBox& from, ListBox& to) {
    to.SetItemIndex(from.ItemIndex());
    to.SetTopIndex(from.TopIndex());
}

} // namespace

void TFormMain::DeleteSelectedSong() {
    const int i = ListSong->ItemIndex();
    if (i < 0) {
        services().boxes.InfoBox(NoSongSelected);
        return;
    }
    ListSong->Delete(i);
    ListSong->SetItemIndex(i);
    ListTime->Delete(i);
    ListTime->SetItemIndex(i);
    ListTime->SetTopIndex(ListSong->TopIndex());
    LabelSongCount->setText(QString::fromStdString(intToText(ListSong->Count())));
    ButtonCount->setText("Count");
    if (ListSong->Count() == 0) {
        MediaPlayer2.Close();
        ButtonPlay->setEnabled(false);
        ButtonPause->setText("Pause");
        ButtonPause->setEnabled(false);
        ButtonStop->setEnabled(false);
    }
}

void TFormMain::ButtonDeleteClick(QObject*) {
    DeleteSelectedSong();
}

// The Del key deletes whatever modifier keys are held; every other key keeps its usual effect.
void TFormMain::DeleteKeyPress(QObject*, int Key) {
    if (Key == Qt::Key_Delete)
        DeleteSelectedSong();
}

void TFormMain::ButtonUpClick(QObject*) {
    moveSelectedSong(*this, -1);
}

void TFormMain::ButtonDownClick(QObject*) {
    moveSelectedSong(*this, +1);
}

// The player is idle whenever this runs (the command is disabled during playback), so it stays as it is;
// SongListFile and the caption keep the file last opened or saved for the next dialog.
void TFormMain::MenuFileNewSongListClick(QObject*) {
    ListSong->Clear();
    ListTime->Clear();
    ButtonCount->setText("Count");
    LabelSongCount->setText("0");
    ButtonPlay->setEnabled(false);
    ButtonPause->setEnabled(false);
    ButtonStop->setEnabled(false);
}

void TFormMain::ListSongClick(QObject*) {
    mirrorSelection(*ListSong, *ListTime);
}

void TFormMain::ListTimeClick(QObject*) {
    mirrorSelection(*ListTime, *ListSong);
}
