#pragma once

#include "toolkit/file_mask.h"

#include <QListWidget>
#include <string>
#include <vector>

// The candidates: the regular files (or links to them) of one directory whose names match the mask (see
// FileMask), hidden ones left out, in desktop order; single selection. Names are kept as the
// file system reports them (bytes). A FIFO or a device is never a candidate, whatever its name, so that
// nothing that opens a candidate can be kept waiting by one.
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
    FileMask m_mask;
    std::vector<std::string> m_names;
};
