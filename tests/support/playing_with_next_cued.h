#pragma once

#include "media/media_device.h"
#include "media/pulse/pulse_audio_output.h"

#include <string>

class TempDir;

// The song list's device on the pulse output, playing a 30 s tone song with a 3 s one cued 2 s after it:
// where a pause with the next song cued begins.
struct PlayingWithNextCued {
    // The two songs are WAV files in `dir` whose names begin with `name`.
    PlayingWithNextCued(const TempDir& dir, const std::string& name);

    PulseAudioOutput output;
    MediaDevice device{DeviceType::AutoSelect, output, "Song list"};
};
