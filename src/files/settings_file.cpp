#include "app/form_main.h"

#include "toolkit/failure.h"

// Not built yet: each of these reports so in the error box.
void TFormMain::MenuFileExitClick(QObject*) {
    throw Failure("Not built yet");
}

#include "toolkit/current_directory.h"

void TFormMain::FormCreate(QObject*) {
    StartDir = currentDirectory();
}
