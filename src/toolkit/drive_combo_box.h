#pragma once

#include "toolkit/mounted_volumes.h"

#include <QComboBox>
#include <functional>
#include <string>

class DirectoryListBox;

// The mounted volumes, looked up again each time the list is opened, so a stick plugged in since is
// there. Choosing another volume moves the directory list to its root; choosing the one shown leaves the
// directory list where it is.
class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    using VolumeLister = std::function<QStringList()>;

    explicit DriveComboBox(DirectoryListBox* directoryList, QWidget* parent = nullptr,
                           VolumeLister volumes = mountedVolumeRoots);

    void showPopup() override;

private:
    void fill();
    void showVolumeOf(const std::string& directory);
    void choose(int index);

    DirectoryListBox* m_directoryList;
    VolumeLister m_volumes;
    // The volume of the directory shown.
    QString m_shownVolume;
};
