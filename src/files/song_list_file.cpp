#include "app/form_main.h"

#include "toolkit/failure.h"

// Not built yet: each of these reports so in the error box.
void TFormMain::MenuFileOpenSongListClick(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::MenuFileSaveSongListClick(QObject*) {
    throw Failure("Not built yet");
}
