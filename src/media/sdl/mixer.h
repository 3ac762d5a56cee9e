#pragma once

#include "media/timeline/audio_lane.h"

#include <vector>

class LaneTimeline;

// The lanes of the SDL output, mixed into one device stream. What is handed out is taken as heard: the
// device buffer is a few milliseconds long and nothing is ever taken back from it.
//
// Threads: mix() runs on the audio thread, everything else on the event thread; the owner keeps the two
// apart (SDL's device lock, which mix() runs under).
class Mixer {
public:
    // Makes room for mixes of up to `frames` frames; called before the device runs, never during a mix.
    void reserve(int frames);

    // A lane's timeline and whom it tells of its ends, mixed until removed.
    void add(LaneTimeline& timeline, AudioLane::Listener& listener);
    void remove(const LaneTimeline& timeline);
    // Drops the plays of every lane; returns the listeners of the lanes that held any.
    std::vector<AudioLane::Listener*> loseAll();
    // Some lane sounds, or is about to.
    bool hasSoundAhead() const;

    // Fills `out` with `frames` stereo frames, every lane's sound added up, and tells the lanes the frames
    // are heard; returns whether any lane gave a frame.
    bool mix(float* out, int frames) noexcept;

private:
    struct Strip {
        LaneTimeline* timeline;
        AudioLane::Listener* listener;
    };

    std::vector<Strip> m_strips;
    std::vector<float> m_scratch;
};
