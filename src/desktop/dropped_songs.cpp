#include "desktop/dropped_songs.h"

#include "app/form_main.h"
#include "toolkit/file_list_box.h"
#include "toolkit/filter_combo_box.h"
#include "toolkit/message_boxes.h"
#include "toolkit/text.h"

#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Kind { Directory, WaveFile, Other };

bool hasWaveExtension(std::string_view path) {
    constexpr std::string_view extension = ".wav";
    if (path.size() <= extension.size() || path[path.size() - extension.size() - 1] == '/')
        return false;
    const std::string_view end = path.substr(path.size() - extension.size());
    return std::equal(end.begin(), end.end(), extension.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Tells what each path names. A wave file is a regular file (or a link to one), so that no song can be a pipe
// that never ends. The files of one directory that come in a row are looked up through that directory,
// opened once: the system then walks one name per file instead of the whole path.
class Kinds {
public:
    Kinds() = default;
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
        return S_ISREG(info.st_mode) && hasWaveExtension(path) ? Kind::WaveFile : Kind::Other;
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

std::string notWaveNotice(int count) {
    return count == 1 ? "1 of the files is not a wave file and was not added."
                      : intToText(count) + " of the files are not wave files and were not added.";
}

} // namespace

void addDroppedSongs(TFormMain& form, const QList<QUrl>& urls) {
    if (!form.ButtonAdd->isEnabled())
        return;
    Kinds kinds;
    int notWave = 0;
    std::vector<std::string> waveFiles;
    // Wave files in a row go to Add's steps together; a directory between them comes in its turn.
    const auto addWaveFiles = [&] {
        form.addSongs(waveFiles);
        waveFiles.clear();
    };
    for (const QUrl& url : urls) {
        std::string path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
        switch (url.isLocalFile() ? kinds.of(path) : Kind::Other) {
        case Kind::Directory:
            addWaveFiles();
            addAllOfDirectory(form, path);
            break;
        case Kind::WaveFile:
            waveFiles.push_back(std::move(path));
            break;
        case Kind::Other:
            ++notWave;
            break;
        }
    }
    addWaveFiles();
    if (notWave > 0)
        form.services().boxes.InfoBox(notWaveNotice(notWave));
}
