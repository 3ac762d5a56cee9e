#pragma once

class AudioSource;

// Where the media devices' sound goes: the SDL output in the program, a manual output in tests. Each added
// source is a voice; all voices sound together. Called on the event thread only.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts pulling from `source`, from its current read point, with nothing buffered; `source` is not
    // added already. A source added after another one's end has been handed out and that one removed is
    // placed after that end by the time that passed between that removal and this add, so a pause made by
    // the caller lasts exactly as long in the sound; it never starts before what the output has handed out
    // already. Sound starts once the calling event has been handled, so a pause right after the add keeps
    // the source silent. Throws MediaFailure with the sound system's text when there is no sound output.
    virtual void add(AudioSource& source) = 0;
    // Paused: stops pulling from the added `source` and keeps what was buffered for it; unpaused: goes on
    // from there. Throws MediaFailure as add() does when resuming needs a sound output that cannot be had.
    virtual void setPaused(AudioSource& source, bool paused) = 0;
    // Takes off the added `source`: once this returns the output never calls it again, so its decoder may
    // be released.
    virtual void remove(AudioSource& source) = 0;
};
