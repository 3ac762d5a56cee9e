#include "app/form_main.h"

#include "toolkit/failure.h"

// Not built yet: each of these reports so in the error box.
void TFormMain::TimerPositionDisplayTimer(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::ButtonMinusClick(QObject*) {
    throw Failure("Not built yet");
}
void TFormMain::ButtonPlusClick(QObject*) {
    throw Failure("Not built yet");
}
