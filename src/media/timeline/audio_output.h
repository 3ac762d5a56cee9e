#pragma once

#include "media/timeline/audio_lane.h"

#include <memory>

// Where the media devices' sound goes: the desktop's sound server (libpulse) or SDL's audio in the program,
// a manual output in tests. Each device plays through a lane of its own, named for the user ("Song list",
// "Preview"): on a sound server a stream of its own, with its own volume and place. Event thread only.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // A new lane; it opens nothing until its first play. `listener` outlives the lane, and every lane is
    // gone before the output goes.
    virtual std::unique_ptr<AudioLane> openLane(const std::string& name, AudioLane::Listener& listener) = 0;
};
