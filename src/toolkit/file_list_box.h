#pragma once

#include <QListWidget>
#include <string>
#include <vector>

// The candidates: the files of one directory whose names match the mask (any case of the letters),
// sorted by name, single selection. Names are kept as the file system reports them (bytes).
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    // The directory listed, without a final separator except at the root.
    const std::string& Directory() const { return m_directory; }
    void SetDirectory(const std::string& directory);
    void SetMask(const std::string& mask);
    // Re-reads the directory.
    void Update();

    int Count() const { return static_cast<int>(m_names.size()); }
    // Row i, the file name without directory; ListIndexFailure when there is no row i.
    const std::string& Row(int i) const;
    // Directory joined with the selected name; empty when no row is selected.
    std::string FileName() const;

private:
    std::string m_directory;
    std::string m_mask = "*.*";
    std::vector<std::string> m_names;
};
