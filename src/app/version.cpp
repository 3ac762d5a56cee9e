#include "app/form_main.h"

#include "toolkit/message_boxes.h"

void TFormMain::MenuFileVersionClick(QObject*) {
    services().boxes.InfoBox("Tunedeck 16bit Version 0.04 (1997/01/25)\r\n"
                             "A song list player for rehearsals, classes and shows.");
}
