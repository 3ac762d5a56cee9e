#include "app/form_main.h"

#include "files/line_file.h"
#include "toolkit/failure.h"
#include "toolkit/list_box.h"
#include "toolkit/message_boxes.h"
#include "toolkit/text.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

// The first dialog starts in the start-up directory showing the mask; later ones start at the file last
// opened or saved.
void prepareDialog(FileDialog& dialog, const TFormMain& form) {
    if (form.SongListFile.empty()) {
        dialog.InitialDir = form.StartDir;
        dialog.FileName = "*.slt";
    } else {
        dialog.InitialDir = extractFileDir(form.SongListFile);
        dialog.FileName = extractFileName(form.SongListFile);
    }
}

void rememberSongListFile(TFormMain& form, const std::string& fileName) {
    form.SongListFile = fileName;
    form.setWindowTitle(QFile::decodeName(QByteArray::fromStdString(form.SongListFile)));
}

} // namespace

void TFormMain::MenuFileOpenSongListClick(QObject*) {
    prepareDialog(OpenDialog, *this);
    if (!OpenDialog.Execute())
        return;
    try {
        LoadLines(OpenDialog.FileName, *ListSong);
    } catch (const FileOpenFailure&) {
        services().boxes.InfoBox("Cannot read " + OpenDialog.FileName);
        return;
    }
    rememberSongListFile(*this, OpenDialog.FileName);
    ButtonPlay->setEnabled(true);
    ListTime->Clear();
    ButtonCount->setText("Count");
    LabelSongCount->setText(QString::fromStdString(intToText(ListSong->Count())));
}

void TFormMain::MenuFileSaveSongListClick(QObject*) {
    if (ListSong->Count() == 0) {
        services().boxes.InfoBox("Nothing to save.");
        return;
    }
    prepareDialog(SaveDialog, *this);
    if (!SaveDialog.Execute())
        return;
    try {
        SaveLines(SaveDialog.FileName, *ListSong);
    } catch (const FileFailure&) {
        services().boxes.InfoBox("Cannot write " + SaveDialog.FileName);
        return;
    }
    rememberSongListFile(*this, SaveDialog.FileName);
}
