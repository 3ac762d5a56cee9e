#pragma once

class Clock;
class SpinEdit;

// The pause between two songs as the spin edit reads now: 0 for text that is not a whole number, brought
// into the spin edit's range.
int pauseBetweenSongsMs(const SpinEdit& interval);

// The pause between two songs: takes the time, then the pause from the spin edit, and holds the calling
// thread until the clock reads later than the time taken plus the interval. It sleeps rather than spins, and
// lets no event run.
void waitBetweenSongs(Clock& clock, const SpinEdit& interval);
