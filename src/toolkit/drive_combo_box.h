#pragma once

#include <QComboBox>
#include <string>

class DirectoryListBox;

// The mounted volumes; choosing one moves the directory list to its root.
class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    DriveComboBox(DirectoryListBox* directoryList, QWidget* parent = nullptr);

private:
    void showVolumeOf(const std::string& directory);
    void choose(int index);

    DirectoryListBox* m_directoryList;
};
