/*
 * Records the dialog's fields before changing any, then takes one answer; a cancelled run leaves
 * FileName as the caller set it.
 */
#include "support/scripted_dialogs.h"

bool ScriptedDialogs::Run(FileDialog& dialog) {
    calls.push_back({dialog.kind, dialog.InitialDir, dialog.FileName, dialog.Filter, dialog.DefaultExt});
    if (answers.empty())
        return false;
    const std::optional<std::string> answer = answers.front();
    answers.pop_front();
    if (!answer)
        return false;
    dialog.FileName = *answer;
    return true;
}
