/*
 * Sleeps on the form's clock until the pause between two songs has passed.
 */
#include "playback/interval_wait.h"

#include "app/form_main.h"
#include "toolkit/clock.h"
#include "toolkit/spin_edit.h"

#include <algorithm>

int pauseBetweenSongsMs(const SpinEdit& interval) {
    return std::clamp(interval.Value(), interval.MinValue(), interval.MaxValue());
}

void waitBetweenSongs(TFormMain& form) {
    const auto held = form.holdEvents();
    Clock& clock = form.services().clock;
    const SpinEdit& interval = *form.SpinInterval;
    // Taken before PauseBefore, so time spent in that call counts towards the pause.
    const std::int64_t start = clock.NowMs();
    MediaDevice& player = form.MediaPlayer2;
    const std::int64_t deadline = start + player.PauseBefore(player.FileName, pauseBetweenSongsMs(interval));
    // With now equal to the deadline it still sleeps 1 ms; waking early sleeps the rest.
    for (std::int64_t now = clock.NowMs(); now <= deadline; now = clock.NowMs())
        clock.SleepMs(deadline - now + 1);
}
