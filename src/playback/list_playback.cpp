#include "app/form_main.h"

#include "toolkit/failure.h"

// Not built yet: each of these reports so in the error box.
void TFormMain::ButtonPlayClick(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::ButtonPauseClick(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::ButtonStopClick(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::ButtonNextClick(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::MediaPlayer2Notify(QObject*) {
    throw Failure("Not built yet");
}
