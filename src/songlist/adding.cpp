#include "app/form_main.h"

#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/message_boxes.h"
#include "toolkit/suspended_redraw.h"
#include "toolkit/text.h"

#include <QLabel>
#include <QPushButton>
#include <string_view>
#include <unordered_set>
#include <vector>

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
    const std::string path = songPathForm(selected);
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
// the repetition notice, shown once at the end. The paths are made first, so the rows and the paths can be
// looked up as views in one set: a large directory added to a large list costs linear time and no copy.
void TFormMain::AddAllClick(QObject*) {
    const int candidates = FileList->Count();
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(candidates));
    for (int i = 0; i < candidates; ++i)
        paths.push_back(songPathForm(joinPath(FileList->Directory(), FileList->Row(i))));
    bool repetition = false;
    if (!paths.empty()) {
        std::unordered_set<std::string_view> listed;
        listed.reserve(static_cast<std::size_t>(ListSong->Count()) + paths.size());
        for (int row = 0; row < ListSong->Count(); ++row)
            listed.insert(ListSong->Row(row));
        for (const std::string& path : paths)
            if (!listed.insert(path).second) {
                repetition = true;
                break;
            }
    }
    {
        const SuspendedRedraw redraw(*ListSong);
        for (std::string& path : paths)
            ListSong->Append(std::move(path));
    }
    LabelSongCount->setText(QString::fromStdString(intToText(ListSong->Count())));
    enablePlayUnlessPreviewing(*this);
    ButtonCount->setText("Count");
    if (repetition)
        services().boxes.AlertBox("The list now has repetition.", "Caution", AlertButtons::Ok);
}
