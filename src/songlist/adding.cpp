#include "app/form_main.h"

#include "songlist/listed_songs.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/message_boxes.h"
#include "toolkit/suspended_redraw.h"
#include "toolkit/text.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace {

void enablePlayUnlessPreviewing(TFormMain& form) {
    if (form.ButtonTestPlay->text() == "Play")
        form.ButtonPlay->setEnabled(true);
}

// Whether a path equals a row already listed or a path before it: what comparing each path with every row
// present when it is appended (the paths appended before it included) finds.
//
// Only the paths go into the table, and the table is one flat array of slots that hold a path's index and
// part of its hash: a large list costs one hash and about one probe a row, in memory that stays small.
bool repeatsARowOrItself(const ListBox& rows, const std::vector<std::string>& paths) {
    if (paths.empty())
        return false;
    struct Slot {
        std::uint32_t path = 0; // index + 1; 0 is an empty slot
        std::uint32_t tag = 0;  // the hash's upper half, which the slot's position does not use
    };
    const std::size_t mask = std::bit_ceil(paths.size() * 2) - 1;
    std::vector<Slot> table(mask + 1);
    const std::hash<std::string_view> hash{};
    // The slot holding `text`, or the empty one where it would go.
    const auto find = [&](std::string_view text) -> Slot& {
        const std::size_t h = hash(text);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& slot = table[i];
            if (slot.path == 0 || (slot.tag == tag && paths[slot.path - 1] == text)) {
                slot.tag = tag;
                return slot;
            }
        }
    };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Slot& slot = find(paths[i]);
        if (slot.path != 0)
            return true;
        slot.path = static_cast<std::uint32_t>(i + 1);
    }
    for (int row = 0; row < rows.Count(); ++row)
        if (find(rows.Row(row)).path != 0)
            return true;
    return false;
}

} // namespace

void TFormMain::ButtonAddClick(QObject*) {
    const std::string selected = FileList->FileName();
    if (selected.empty()) {
        services().boxes.InfoBox("No file selected.");
        return;
    }
    addSongs({selected});
}

// Each file as one Add of it would take it, one after another. The count is read once and kept here; it is
// written whenever it could be seen after it changed: before a question, at the end, after a failure. Read
// back, a count past 32 bits fails as the label's text would.
void TFormMain::addSongs(const std::vector<std::string>& files) {
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const std::string& file : files)
        paths.push_back(songPathForm(file));
    ListedSongs listed(*ListSong, paths);
    std::optional<std::int64_t> songs;
    bool shown = true;
    const auto showCount = [&] {
        if (!shown)
            LabelSongCount->setText(QString::fromStdString(intToText(*songs)));
        shown = true;
    };
    const auto showCountAtTheEnd = qScopeGuard(showCount);
    for (std::size_t k = 0; k < paths.size(); ++k) {
        if (!songs)
            songs = decimalToInt(LabelSongCount->text().toStdString());
        else if (*songs > std::numeric_limits<std::int32_t>::max())
            decimalToInt(intToText(*songs));
        if (listed.contains(k, static_cast<int>(*songs))) {
            showCount();
            if (services().boxes.AlertBox("The file already exists. Add?", "Caution",
                                          AlertButtons::OkCancel) != AlertResult::Ok)
                continue;
        }
        ListSong->Append(paths[k]);
        listed.appended(k);
        ++*songs;
        shown = false;
        enablePlayUnlessPreviewing(*this);
        ButtonCount->setText("Count");
    }
}

void TFormMain::AddAllClick(QObject*) {
    addAllOf(*FileList);
}

// Every candidate is appended; the first one already listed (rows added in this run included) raises
// the repetition notice, shown once at the end.
void TFormMain::addAllOf(const FileListBox& candidateList) {
    const int candidates = candidateList.Count();
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(candidates));
    for (int i = 0; i < candidates; ++i)
        paths.push_back(songPathForm(joinPath(candidateList.Directory(), candidateList.Row(i))));
    const bool repetition = repeatsARowOrItself(*ListSong, paths);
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
