/*
 * Lists one directory's files that match a mask. Changing either rereads the directory through
 * Update, which keeps the names' own bytes in m_names, index for index with the rows, because a
 * name that is not UTF-8 would not survive the conversion to display text.
 */
#include "toolkit/file_list_box.h"

#include "toolkit/directory_entries.h"
#include "toolkit/failure.h"
#include "toolkit/text.h"

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

void FileListBox::SetDirectory(const std::string& directory) {
    m_directory = directory;
    Update();
}

void FileListBox::SetMask(const std::string& mask) {
    m_mask = FileMask(mask);
    Update();
}

void FileListBox::Update() {
    m_names = directoryEntries(m_directory, EntryKind::RegularFile,
                               [this](const std::string& name) { return m_mask.Matches(name); });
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
    // A row can be current without being selected, so both are checked; without a selected row the
    // result is empty.
    if (selected < 0 || selected >= Count() || !item(selected)->isSelected())
        return {};
    return joinPath(m_directory, m_names[static_cast<std::size_t>(selected)]);
}
