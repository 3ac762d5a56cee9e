#pragma once

class AudioSource;

// Where the media devices' sound goes: the SDL output in the program, a manual output in tests. Each added
// source is a voice; all voices sound together. Called on the event thread only.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts pulling from `source`, from its current read point, with nothing buffered; `source` is not
    // added already. Throws MediaFailure with the sound system's text when there is no sound output.
    virtual void add(AudioSource& source) = 0;
    // Paused: stops pulling from the added `source` and keeps what was buffered for it; unpaused: goes on
    // from there.
    virtual void setPaused(AudioSource& source, bool paused) = 0;
    // Takes off the added `source`: once this returns the output never calls it again, so its decoder may
    // be released.
    virtual void remove(AudioSource& source) = 0;
};
