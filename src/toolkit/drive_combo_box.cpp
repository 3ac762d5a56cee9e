#include "toolkit/drive_combo_box.h"

#include "toolkit/directory_list_box.h"
#include "toolkit/failure.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QStorageInfo>

DriveComboBox::DriveComboBox(DirectoryListBox* directoryList, QWidget* parent)
    : QComboBox(parent), m_directoryList(directoryList) {
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (root == "/" || volume.device().startsWith("/dev/"))
            addItem(root, QFile::encodeName(root));
    }
    showVolumeOf(m_directoryList->Directory());
    connect(this, &QComboBox::activated, this, &DriveComboBox::choose);
    connect(m_directoryList, &DirectoryListBox::DirectoryChanged, this, &DriveComboBox::showVolumeOf);
}

void DriveComboBox::showVolumeOf(const std::string& directory) {
    const QString root = QStorageInfo(QFile::decodeName(QByteArray::fromStdString(directory))).rootPath();
    const QSignalBlocker blocker(this);
    setCurrentIndex(findText(root));
}

void DriveComboBox::choose(int index) {
    try {
        m_directoryList->SetDirectory(itemData(index).toByteArray().toStdString());
    } catch (const Failure&) {
        QApplication::beep(); // a volume that cannot be entered leaves the browser where it was
        showVolumeOf(m_directoryList->Directory());
    }
}
