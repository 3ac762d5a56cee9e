#pragma once

#include <QComboBox>
#include <string>

class FileListBox;

// Offers the filters of a "description|mask|description|mask" text and gives the chosen mask to its
// file list.
class FilterComboBox : public QComboBox {
    Q_OBJECT
public:
    FilterComboBox(const std::string& filter, FileListBox* fileList, QWidget* parent = nullptr);

    std::string Mask() const;

private:
    FileListBox* m_fileList;
};
