#include "app/form_main.h"

#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/message_boxes.h"

#include <QPushButton>

void TFormMain::ButtonTestPlayClick(QObject*) {
    if (FileList->FileName().empty()) {
        services().boxes.InfoBox("No file selected.");
        return;
    }
    if (ButtonTestPlay->text() == "Play") {
        MediaPlayer1.FileName = FileList->FileName();
        MediaPlayer1.Open();
        MediaPlayer1.Play();
        ButtonPlay->setEnabled(false);
        ButtonStop->setEnabled(false);
        ButtonTestPlay->setText("Stop");
    } else {
        MediaPlayer1.Stop();
        MediaPlayer1.Close();
        ButtonTestPlay->setText("Play");
        if (ListSong->Count() > 0)
            ButtonPlay->setEnabled(true);
    }
}

// Any notice ends the preview, whether the file played to its end or was stopped.
void TFormMain::MediaPlayer1Notify(QObject*) {
    MediaPlayer1.Close();
    ButtonTestPlay->setText("Play");
}
