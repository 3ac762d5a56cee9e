#include "toolkit/drive_combo_box.h"

#include "toolkit/directory_list_box.h"
#include "toolkit/failure.h"
#include "toolkit/text.h"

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

// A name that is not UTF-8 does not survive the trip through QString, so the volume is looked up from
// the nearest ancestor that does.
QString volumeRoot(std::string directory) {
    for (;;) {
        const QStorageInfo volume(QFile::decodeName(QByteArray::fromStdString(directory)));
        if (volume.isValid() || directory.size() <= 1)
            return volume.isValid() ? volume.rootPath() : QString("/");
        directory = extractFileDir(directory);
        if (directory.size() > 1)
            directory.pop_back();
    }
}

} // namespace

DriveComboBox::DriveComboBox(DirectoryListBox* directoryList, QWidget* parent, VolumeLister volumes)
    : QComboBox(parent), m_directoryList(directoryList), m_volumes(std::move(volumes)) {
    static const bool accessible = (QAccessible::installFactory(accessibleDriveList), true);
    Q_UNUSED(accessible);
    fill();
    connect(this, &QComboBox::activated, this, &DriveComboBox::choose);
    connect(m_directoryList, &DirectoryListBox::DirectoryChanged, this, &DriveComboBox::showVolumeOf);
}

void DriveComboBox::showPopup() {
    fill();
    QComboBox::showPopup();
}

void DriveComboBox::fill() {
    {
        const QSignalBlocker blocker(this);
        clear();
        for (const QString& root : m_volumes())
            addItem(root, QFile::encodeName(root));
    }
    showVolumeOf(m_directoryList->Directory());
}

void DriveComboBox::showVolumeOf(const std::string& directory) {
    m_shownVolume = volumeRoot(directory);
    const QSignalBlocker blocker(this);
    // A directory on a volume that the list leaves out (a memory file system, say) brings its volume in.
    if (findText(m_shownVolume) < 0)
        addItem(m_shownVolume, QFile::encodeName(m_shownVolume));
    setCurrentIndex(findText(m_shownVolume));
}

void DriveComboBox::choose(int index) {
    if (itemText(index) == m_shownVolume)
        return;
    try {
        m_directoryList->SetDirectory(itemData(index).toByteArray().toStdString());
    } catch (const Failure&) {
        QApplication::beep(); // a volume that cannot be entered leaves the browser where it was
        showVolumeOf(m_directoryList->Directory());
    }
}
