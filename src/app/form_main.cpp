/*
 * Builds the window, then wires its events, and lets commands share the queue of held handlers
 * that Dispatch uses.
 */
#include "app/form_main.h"

#include "toolkit/message_boxes.h"

TFormMain::TFormMain(Services services, QWidget* parent)
    : QMainWindow(parent), MediaPlayer1(DeviceType::WaveAudio, services.audio, "Preview", this),
      MediaPlayer2(DeviceType::AutoSelect, services.audio, "Song list", this),
      OpenDialog(FileDialog::Kind::Open, services.dialogs),
      SaveDialog(FileDialog::Kind::Save, services.dialogs), m_services(services) {
    buildLayout();
    wireEvents();
}

// The players close their devices before the controls go, so no sound outlives the window.
TFormMain::~TFormMain() {
    MediaPlayer1.Close();
    MediaPlayer2.Close();
}

void TFormMain::Create() {
    Dispatch([this] { FormCreate(this); });
}

void TFormMain::reportFailure(const char* message) {
    m_services.boxes.ErrorBox(message);
}

void TFormMain::whenFree(std::function<void()> command) {
    if (m_held.holding()) {
        m_held.hold(std::move(command));
        return;
    }
    // Called directly, without runHandler's catch or its EventHandled; a held command gets both
    // when it is replayed. Handlers held while this one ran follow at once.
    command();
    replayHeld();
}

void TFormMain::replayHeld() {
    m_held.replay([this](const std::function<void()>& handler) { runHandler(handler); });
}
