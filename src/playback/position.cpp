#include "app/form_main.h"

#include "toolkit/text.h"

#include <QLabel>

namespace {

constexpr std::int32_t SeekStepMs = 3000;

// Moves the song by `step` from where it is; a song that was not playing ends paused at the new point.
void seekBy(MediaDevice& player, std::int32_t step) {
    const MediaMode mode = player.Mode();
    // Signed 32-bit arithmetic, wrapping as it does: the device is given the target unclamped.
    player.SetPosition(static_cast<std::int32_t>(std::int64_t{player.Position()} + step));
    player.Play();
    if (mode != MediaMode::Playing)
        player.Pause();
}

} // namespace

void TFormMain::TimerPositionDisplayTimer(QObject*) {
    LabelPosition->setText(QString::fromStdString(MinSec(MediaPlayer2.Position())));
    LabelPosition->repaint();
}

void TFormMain::ButtonMinusClick(QObject*) {
    seekBy(MediaPlayer2, -SeekStepMs);
}

void TFormMain::ButtonPlusClick(QObject*) {
    seekBy(MediaPlayer2, SeekStepMs);
}

void TFormMain::seekSongBy(std::int32_t stepMs) {
    seekBy(MediaPlayer2, stepMs);
}
