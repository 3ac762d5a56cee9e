#include "app/form_main.h"

#include "files/line_file.h"
#include "toolkit/current_directory.h"
#include "toolkit/directory_list_box.h"
#include "toolkit/spin_edit.h"
#include "toolkit/string_list.h"
#include "toolkit/text.h"

namespace {

const std::string DirectoryKey = "workdirectory=";
const std::string IntervalKey = "interval=";

// Always in the start-up directory, wherever the browser has gone since.
std::string settingsFileName(const TFormMain& form) {
    return joinPath(form.StartDir, "tunedeck.ini");
}

// A line's meaning comes from its position, not its key: the key's length is dropped, whatever it says.
std::string valueAfterKey(const std::string& line, const std::string& key) {
    return line.size() > key.size() ? line.substr(key.size()) : std::string();
}

} // namespace

// The temporary list goes with the scope, also when a step fails; each failure ends the handler there.
void TFormMain::FormCreate(QObject*) {
    StartDir = currentDirectory();
    StringList settings;
    LoadLines(settingsFileName(*this), settings);
    DirectoryList->SetDirectory(valueAfterKey(settings.Row(0), DirectoryKey));
    SpinInterval->SetValue(settingsTextToInt(valueAfterKey(settings.Row(1), IntervalKey)));
}

// The window closes only once the file is written; a failed write leaves it open.
void TFormMain::MenuFileExitClick(QObject*) {
    StringList settings;
    settings.Append(DirectoryKey + DirectoryList->Directory());
    settings.Append(IntervalKey + intToText(SpinInterval->Value()));
    SaveLines(settingsFileName(*this), settings);
    close();
}
