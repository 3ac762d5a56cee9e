#include "toolkit/drive_combo_box.h"

#include "toolkit/directory_list_box.h"
#include "toolkit/failure.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace {

// On Linux Qt names a combo box by its current text and leaves the name to a label's relation. The drive
// list has no label of its own, so assistive technology gets its accessible name, and the volume as value.
class AccessibleDriveList : public QAccessibleWidget {
public:
    explicit AccessibleDriveList(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return static_cast<const QComboBox*>(widget())->currentText();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* accessibleDriveList(const QString& className, QObject* object) {
    if (className == QLatin1String(DriveComboBox::staticMetaObject.className()))
        return new AccessibleDriveList(static_cast<DriveComboBox*>(object));
    return nullptr;
}

} // namespace

DriveComboBox::DriveComboBox(DirectoryListBox* directoryList, QWidget* parent)
    : QComboBox(parent), m_directoryList(directoryList) {
    static const bool accessible = (QAccessible::installFactory(accessibleDriveList), true);
    Q_UNUSED(accessible);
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
