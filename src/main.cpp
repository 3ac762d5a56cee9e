#include "app/app_icon.h"
#include "app/form_main.h"
#include "media/sdl_audio_output.h"
#include "toolkit/clock.h"
#include "toolkit/qt_file_dialog_runner.h"
#include "toolkit/qt_message_boxes.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tunedeck");
    QApplication::setDesktopFileName("tunedeck");
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(drawAppIcon())));

    QtMessageBoxes boxes;
    QtFileDialogRunner dialogs;
    SdlAudioOutput audio;
    SteadyClock clock;
    TFormMain FormMain(Services{boxes, dialogs, audio, clock});
    FormMain.Create();
    FormMain.show();
    return application.exec();
}
