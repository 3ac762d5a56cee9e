#pragma once

class SpinEdit;
class TFormMain;

// The pause between two songs as the spin edit reads now: 0 for text that is not a whole number, brought
// into the spin edit's range.
int pauseBetweenSongsMs(const SpinEdit& interval);

// The pause between two songs: takes the time, then the pause from the spin edit, as the list player has
// placed the next song (which may have kept an earlier pause, see MediaDevice::PauseBefore), and sleeps on
// the form's clock until it reads later than the time taken plus that pause. Meanwhile the window stays alive
// (the clock's sleep runs the event loop) and every handler that arrives is held until the one that waits has
// returned.
void waitBetweenSongs(TFormMain& form);
