#pragma once

#include "toolkit/file_dialog.h"

#include <QStringList>

// Runs a FileDialog as a QFileDialog. The open dialog accepts a name that does not exist, and the save
// dialog replaces a file without asking, as the program expects of both.
class QtFileDialogRunner : public FileDialogRunner {
public:
    bool Run(FileDialog& dialog) override;

    // "SongList files (*.slt)|*.slt|All files (*.*)|*.*" as Qt name filters.
    static QStringList nameFilters(const std::string& filter);
};
