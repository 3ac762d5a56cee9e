#include "support/real_player.h"

#include "media/chosen_audio_output.h"
#include "support/event_loop.h"
#include "toolkit/file_list_box.h"
#include "toolkit/spin_edit.h"

#include <QPushButton>

RealPlayer::RealPlayer(const std::string& songDirectory)
    : RealPlayer(songDirectory, std::make_unique<ChosenAudioOutput>()) {}

RealPlayer::RealPlayer(const std::string& songDirectory, std::unique_ptr<AudioOutput> chosenOutput)
    : output(std::move(chosenOutput)),
      form(std::make_unique<TFormMain>(Services{boxes, dialogs, *output, clock})) {
    form->FileList->SetDirectory(songDirectory);
    form->AddAll->click();
}

// The window's players close before the output goes.
RealPlayer::~RealPlayer() {
    form.reset();
}

bool RealPlayer::playThrough(int timeoutMs) {
    return playThroughWithPauses({}, timeoutMs);
}

bool RealPlayer::playThroughWithPauses(const std::vector<int>& pausesMs, int timeoutMs) {
    std::size_t next = 0;
    const auto typeInterval = [&] {
        if (next < pausesMs.size())
            form->SpinInterval->SetValue(pausesMs[next++]);
    };
    typeInterval();
    form->ButtonPlay->click();
    // Between songs the device is closed while the Next button stays enabled; at the list's end (or a
    // failure) both are off.
    const bool ended = runEventLoopUntil(
        [&] {
            const MediaDevice& device = form->MediaPlayer2;
            if (device.Mode() == MediaMode::Playing && form->CurrentSong == static_cast<int>(next))
                typeInterval();
            return !form->ButtonNext->isEnabled() && !device.IsOpen();
        },
        timeoutMs);
    return ended && boxes.calls.empty();
}
