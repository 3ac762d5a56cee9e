#include "app/form_main.h"

#include "playback/playback_states.h"
#include "toolkit/failure.h"
#include "toolkit/file_list_box.h"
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
        showPreviewing(*this);
    } else {
        MediaPlayer1.Stop();
        MediaPlayer1.Close();
        showPreviewStopped(*this);
    }
}

// Any notice ends the preview, whether the file played to its end or was stopped. One that could not go on
// ends it as its own stop does, and says why.
void TFormMain::MediaPlayer1Notify(QObject*) {
    MediaPlayer1.Close();
    if (MediaPlayer1.NotifyValue() == NotifyResult::Failure) {
        showPreviewStopped(*this);
        throw MediaFailure(MediaPlayer1.NotifyError());
    }
    showPreviewEnded(*this);
}
