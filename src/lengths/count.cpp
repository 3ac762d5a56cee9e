#include "app/form_main.h"

#include "toolkit/failure.h"

// Not built yet: each of these reports so in the error box.
void TFormMain::ButtonCountClick(QObject*) {
    throw Failure("Not built yet");
}
