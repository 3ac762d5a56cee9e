#pragma once

#include "toolkit/file_dialog.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// File dialogs that record what each run was given and answer from a queue: a file name confirms,
// nullopt cancels (so does an empty queue).
class ScriptedDialogs : public FileDialogRunner {
public:
    struct Call {
        FileDialog::Kind kind;
        std::string initialDir;
        std::string fileName;
        std::string filter;
        std::string defaultExt;
    };

    bool Run(FileDialog& dialog) override;

    std::vector<Call> calls;
    std::deque<std::optional<std::string>> answers;
};
