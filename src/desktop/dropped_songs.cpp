#include "desktop/dropped_songs.h"

#include "app/form_main.h"
#include "toolkit/file_list_box.h"
#include "toolkit/filter_combo_box.h"
#include "toolkit/message_boxes.h"
#include "toolkit/text.h"

#include <QPushButton>
#include <QUrl>
#include <sys/stat.h>

namespace {

enum class Kind { Directory, WaveFile, Other };

Kind kindOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return Kind::Other;
    if (S_ISDIR(info.st_mode))
        return Kind::Directory;
    const std::string name = extractFileName(path);
    const bool wave = name.size() > 4 && lowerCase(name.substr(name.size() - 4)) == ".wav";
    return wave && S_ISREG(info.st_mode) ? Kind::WaveFile : Kind::Other;
}

// The candidates of a directory as the browser would list them, with the browser's own mask.
void addAllOfDirectory(TFormMain& form, const std::string& directory) {
    FileListBox candidates;
    candidates.SetMask(form.Filter->Mask());
    candidates.SetDirectory(directory);
    form.addAllOf(candidates);
}

std::string notWaveNotice(int count) {
    return count == 1 ? "1 of the files is not a wave file and was not added."
                      : intToText(count) + " of the files are not wave files and were not added.";
}

} // namespace

void addDroppedSongs(TFormMain& form, const QList<QUrl>& urls) {
    if (!form.ButtonAdd->isEnabled())
        return;
    int notWave = 0;
    for (const QUrl& url : urls) {
        const std::string path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
        switch (url.isLocalFile() ? kindOf(path) : Kind::Other) {
        case Kind::Directory:
            addAllOfDirectory(form, path);
            break;
        case Kind::WaveFile:
            form.addSong(path);
            break;
        case Kind::Other:
            ++notWave;
            break;
        }
    }
    if (notWave > 0)
        form.services().boxes.InfoBox(notWaveNotice(notWave));
}
