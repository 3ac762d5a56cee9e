#include "app/form_main.h"

#include "toolkit/failure.h"

// Not built yet: each of these reports so in the error box.
void TFormMain::DeleteSelectedSong() {
    throw Failure("Not built yet");
}
void TFormMain::ButtonDeleteClick(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::DeleteKeyPress(QObject*, int) {
    throw Failure("Not built yet");
}
void TFormMain::ButtonUpClick(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::ButtonDownClick(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::MenuFileNewSongListClick(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::ListSongClick(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::ListTimeClick(QObject*) {
    throw Failure("Not built yet");
}
