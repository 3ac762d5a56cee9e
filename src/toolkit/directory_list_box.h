#pragma once

#include <QListWidget>
#include <string>

// The directory browser: the current directory's ancestors from the root down, then its subdirectories
// (hidden ones left out, in desktop order).
// A double-click or Enter on a row opens that directory. The directory shown is the program's current
// directory.
class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget* parent = nullptr);

    // As the file system reports it; ends with the separator only at the root.
    const std::string& Directory() const { return m_directory; }
    // Empty text or the directory shown: nothing. Otherwise enters it and makes it the current
    // directory; DirectoryFailure, with nothing changed, when it cannot be entered.
    void SetDirectory(const std::string& directory);

signals:
    void DirectoryChanged(const std::string& directory);

private:
    void fill();
    void openRow(QListWidgetItem* item);

    std::string m_directory;
};
