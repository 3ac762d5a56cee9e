#include "desktop/dropped_songs.h"

#include "app/form_main.h"
#include "toolkit/file_list_box.h"
#include "toolkit/file_mask.h"
#include "toolkit/filter_combo_box.h"
#include "toolkit/message_boxes.h"
#include "toolkit/text.h"

#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Kind { Directory, Song, Other };

// Tells what each path names. A song is a regular file (or a link to one) whose name the browser's mask
// takes, so that no song can be a pipe that never ends. The files of one directory that come in a row are
// looked up through that directory, opened once: the system then walks one name per file instead of the whole
// path.
class Kinds {
public:
    explicit Kinds(const std::string& songMask) : m_songs(songMask) {}
    ~Kinds() { closeDirectory(); }
    Kinds(const Kinds&) = delete;
    Kinds& operator=(const Kinds&) = delete;

    Kind of(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        const char* name = slash == std::string::npos ? "" : path.c_str() + slash + 1;
        if (*name != '\0')
            enterDirectory(path.substr(0, std::max<std::size_t>(slash, 1)));
        struct stat info {};
        const int found = m_directory >= 0 && *name != '\0' ? ::fstatat(m_directory, name, &info, 0)
                                                            : ::stat(path.c_str(), &info);
        if (found != 0)
            return Kind::Other;
        if (S_ISDIR(info.st_mode))
            return Kind::Directory;
        return S_ISREG(info.st_mode) && m_songs.Matches(name) ? Kind::Song : Kind::Other;
    }

private:
    void enterDirectory(const std::string& directory) {
        if (directory == m_directoryName)
            return;
        closeDirectory();
        m_directoryName = directory;
        m_directory = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    void closeDirectory() {
        if (m_directory >= 0)
            ::close(m_directory);
        m_directory = -1;
    }

    FileMask m_songs;
    std::string m_directoryName;
    int m_directory = -1;
};

// The candidates of a directory as the browser would list them, with the browser's own mask.
void addAllOfDirectory(TFormMain& form, const std::string& directory) {
    FileListBox candidates;
    candidates.SetMask(form.Filter->Mask());
    candidates.SetDirectory(directory);
    form.addAllOf(candidates);
}

std::string notSongNotice(int count) {
    return count == 1 ? "1 of the files is not a song and was not added."
                      : intToText(count) + " of the files are not songs and were not added.";
}

} // namespace

void addDroppedSongs(TFormMain& form, const QList<QUrl>& urls) {
    if (!form.ButtonAdd->isEnabled())
        return;
    Kinds kinds(form.Filter->Mask());
    int notSongs = 0;
    std::vector<std::string> songs;
    // Songs in a row go to Add's steps together; a directory between them comes in its turn.
    const auto addSongs = [&] {
        form.addSongs(songs);
        songs.clear();
    };
    for (const QUrl& url : urls) {
        std::string path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
        switch (url.isLocalFile() ? kinds.of(path) : Kind::Other) {
        case Kind::Directory:
            addSongs();
            addAllOfDirectory(form, path);
            break;
        case Kind::Song:
            songs.push_back(std::move(path));
            break;
        case Kind::Other:
            ++notSongs;
            break;
        }
    }
    addSongs();
    if (notSongs > 0)
        form.services().boxes.InfoBox(notSongNotice(notSongs));
}
