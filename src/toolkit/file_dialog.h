#pragma once

#include <string>

class FileDialogRunner;

// A file-open or file-save dialog's settings, as the program prepares and reads them.
class FileDialog {
public:
    enum class Kind { Open, Save };

    FileDialog(Kind kind, FileDialogRunner& runner) : kind(kind), m_runner(runner) {}

    // True when the user confirmed a file; FileName then holds its full name.
    bool Execute();

    const Kind kind;
    std::string InitialDir;
    std::string FileName;
    // "description|mask|description|mask..."
    std::string Filter;
    int FilterIndex = 1;
    // Added to a typed name without extension (save dialog).
    std::string DefaultExt;

private:
    FileDialogRunner& m_runner;
};

// Shows a FileDialog to the user: the Qt dialog in the program, a scripted one in tests.
class FileDialogRunner {
public:
    virtual ~FileDialogRunner() = default;
    virtual bool Run(FileDialog& dialog) = 0;
};
