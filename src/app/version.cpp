/*
 * Shows the version text in an information box.
 */
#include "app/version.h"

#include "app/form_main.h"
#include "toolkit/message_boxes.h"

void TFormMain::MenuFileVersionClick(QObject*) {
    services().boxes.InfoBox(VersionText);
}
