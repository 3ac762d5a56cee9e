#include "app/form_main.h"

#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/message_boxes.h"
#include "toolkit/text.h"

#include <QLabel>
#include <QPushButton>
#include <unordered_set>

namespace {

void enablePlayUnlessPreviewing(TFormMain& form) {
    if (form.ButtonTestPlay->text() == "Play")
        form.ButtonPlay->setEnabled(true);
}

} // namespace

void TFormMain::ButtonAddClick(QObject*) {
    const std::string selected = FileList->FileName();
    if (selected.empty()) {
        services().boxes.InfoBox("No file selected.");
        return;
    }
    const std::string path = cutText(songPathForm(selected));
    const int songs = decimalToInt(LabelSongCount->text().toStdString());
    for (int i = 0; i < songs; ++i) {
        if (ListSong->Row(i) == path) {
            if (services().boxes.AlertBox("The file already exists. Add?", "Caution",
                                          AlertButtons::OkCancel) != AlertResult::Ok)
                return;
            break;
        }
    }
    ListSong->Append(path);
    LabelSongCount->setText(QString::fromStdString(intToText(std::int64_t{songs} + 1)));
    enablePlayUnlessPreviewing(*this);
    ButtonCount->setText("Count");
}

// Every candidate is appended; the first one already listed (rows added in this run included) raises
// the repetition notice, shown once at the end. The rows are looked up in a set, so a large directory
// added to a large list costs linear time.
void TFormMain::AddAllClick(QObject*) {
    bool repetition = false;
    std::unordered_set<std::string> listed;
    if (ListSong->Count() > 0 && FileList->Count() > 0)
        for (int row = 0; row < ListSong->Count(); ++row)
            listed.insert(ListSong->Row(row));
    const int candidates = FileList->Count();
    ListSong->BeginUpdate();
    try {
        for (int i = 0; i < candidates; ++i) {
            const std::string path = cutText(songPathForm(joinPath(FileList->Directory(), FileList->Row(i))));
            if (!repetition)
                repetition = !listed.insert(path).second;
            ListSong->Append(path);
        }
    } catch (...) {
        ListSong->EndUpdate();
        throw;
    }
    ListSong->EndUpdate();
    LabelSongCount->setText(QString::fromStdString(intToText(ListSong->Count())));
    enablePlayUnlessPreviewing(*this);
    ButtonCount->setText("Count");
    if (repetition)
        services().boxes.AlertBox("The list now has repetition.", "Caution", AlertButtons::Ok);
}
