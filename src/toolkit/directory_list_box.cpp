/*
 * Shows the current directory, its ancestors and its subdirectories as an indented list and moves
 * the program to the directory whose row is opened. Each row carries its full path as data,
 * because the label holds only an indented name. Opening a row leads through SetDirectory, which
 * changes the directory, refills the list and then emits DirectoryChanged.
 */
#include "toolkit/directory_list_box.h"

#include "toolkit/current_directory.h"
#include "toolkit/directory_entries.h"
#include "toolkit/failure.h"
#include "toolkit/text.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PathRole = Qt::UserRole;

bool sameDirectory(const std::string& a, const std::string& b) {
#ifdef _WIN32
    return lowerCase(a) == lowerCase(b);
#else
    return a == b;
#endif
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent), m_directory(currentDirectory()) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemActivated, this, &DirectoryListBox::openRow);
    fill();
}

void DirectoryListBox::SetDirectory(const std::string& directory) {
    if (directory.empty() || sameDirectory(directory, m_directory))
        return;
    if (chdir(directory.c_str()) != 0)
        throw DirectoryFailure(directory, std::strerror(errno));
    // Read back from the system, since the argument may be relative or lead through a link.
    m_directory = currentDirectory();
    fill();
    // Comes last, so that a receiver finds Directory() and the rows already up to date.
    emit DirectoryChanged(m_directory);
}

void DirectoryListBox::fill() {
    clear();
    std::vector<std::string> ancestors;
    for (std::string path = m_directory;;) {
        ancestors.push_back(path);
        if (path == "/")
            break;
        const std::string parent = extractFileDir(path);
        // Cuts the separator that ends the parent: "/home/user" leads to "/home" and then to "/",
        // where the loop ends.
        path = parent.size() > 1 ? parent.substr(0, parent.size() - 1) : "/";
    }
    std::reverse(ancestors.begin(), ancestors.end());
    int depth = 0;
    for (const std::string& path : ancestors) {
        const std::string label = path == "/" ? path : extractFileName(path);
        auto* row = new QListWidgetItem(QString(depth * 2, u' ') + QString::fromUtf8(label), this);
        // Kept as bytes, because a name that is not UTF-8 would not survive conversion to QString
        // and back.
        row->setData(PathRole, QByteArray::fromStdString(path));
        ++depth;
    }
    // The last row so far is the directory shown, so it must be selected before the subdirectories
    // are added.
    setCurrentRow(count() - 1);
    // All subdirectories share one depth: below "/home/user", whose rows have depths 0 to 2, they
    // are indented by 6 spaces.
    for (const std::string& name : directoryEntries(m_directory, EntryKind::Directory)) {
        auto* row = new QListWidgetItem(QString(depth * 2, u' ') + QString::fromUtf8(name), this);
        row->setData(PathRole, QByteArray::fromStdString(joinPath(m_directory, name)));
    }
}

void DirectoryListBox::openRow(QListWidgetItem* item) {
    try {
        // The path is copied out first because fill() deletes the rows, `item` among them; `item`
        // must not be used after this call.
        SetDirectory(item->data(PathRole).toByteArray().toStdString());
    } catch (const Failure&) {
        QApplication::beep(); // an unreadable directory stays closed; the list keeps what it showed
    }
}
