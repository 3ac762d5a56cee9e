#include "toolkit/file_list_box.h"

#include "toolkit/failure.h"
#include "toolkit/text.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

void FileListBox::SetDirectory(const std::string& directory) {
    m_directory = directory;
    Update();
}

void FileListBox::SetMask(const std::string& mask) {
    // "*.*" means every file, also one without an extension.
    m_mask = mask == "*.*" ? "*" : mask;
    Update();
}

void FileListBox::Update() {
    m_names.clear();
    // A directory that cannot be read lists nothing.
    if (DIR* dir = opendir(m_directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (fnmatch(m_mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
                continue;
            struct stat info {};
            const std::string full = joinPath(m_directory, name);
            if (stat(full.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
                continue;
            m_names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(m_names.begin(), m_names.end());
    clear();
    for (const std::string& name : m_names)
        addItem(QString::fromUtf8(name));
}

const std::string& FileListBox::Row(int i) const {
    if (i < 0 || i >= Count())
        throw ListIndexFailure(i);
    return m_names[static_cast<std::size_t>(i)];
}

std::string FileListBox::FileName() const {
    const int selected = currentRow();
    if (selected < 0 || selected >= Count() || !item(selected)->isSelected())
        return {};
    return joinPath(m_directory, m_names[static_cast<std::size_t>(selected)]);
}
