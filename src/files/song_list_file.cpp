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

// Runs `action` on the file. A failure of the Expected kind is told as `refusal` followed by the file's name;
// once the action succeeds the file is the one remembered and shown.
template <typename Expected, typename Action>
bool actOnFile(TFormMain& form, const std::string& file, const std::string& refusal, Action action) {
    try {
        action(file);
    } catch (const Expected&) {
        form.services().boxes.InfoBox(refusal + file);
        return false;
    }
    form.SongListFile = file;
    form.setWindowTitle(QFile::decodeName(QByteArray::fromStdString(form.SongListFile)));
    return true;
}

// Prepares and runs the dialog, then acts on the chosen file as above.
template <typename Expected, typename Action>
bool actOnChosenFile(TFormMain& form, FileDialog& dialog, const std::string& refusal, Action action) {
    prepareDialog(dialog, form);
    return dialog.Execute() && actOnFile<Expected>(form, dialog.FileName, refusal, action);
}

} // namespace

void TFormMain::MenuFileOpenSongListClick(QObject*) {
    prepareDialog(OpenDialog, *this);
    if (OpenDialog.Execute())
        openSongList(OpenDialog.FileName);
}

void TFormMain::openSongList(const std::string& fileName) {
    if (!actOnFile<FileOpenFailure>(*this, fileName, "Cannot read ",
                                    [this](const std::string& file) { LoadLines(file, *ListSong); }))
        return;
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
    actOnChosenFile<FileFailure>(*this, SaveDialog, "Cannot write ",
                                 [this](const std::string& file) { SaveLines(file, *ListSong); });
}
