#pragma once

#include "support/sink_recording.h"

#include <cstdint>
#include <string>
#include <vector>

// A song list as a sink should have heard it: song k of `songFrames[k]` frames (at the sink's rate), then
// `pauseFrames[k]` frames of silence before song k + 1.
struct ListHeard {
    std::vector<std::int64_t> songFrames;
    std::vector<std::int64_t> pauseFrames;
};

// The songs of a list made of counter (or level) songs, written into `directory` as song0.wav, song1.wav...
// so that the song list holds them in that order.
void writeListSongs(const std::string& directory, const std::vector<std::int64_t>& frames, bool counterSongs);

// Checks that every song of `expected` reached the sink whole and without a dropout, and that each pause
// was as long as asked: exactly where the sink took the songs' rate (counter songs: each song as one
// stretch from its first frame to its last, every frame once and in order), within `toleranceFrames` where
// it resampled them (level songs).
void expectHeardAsListed(const Hearing& heard, const ListHeard& expected, bool counterSongs,
                         std::int64_t toleranceFrames);
