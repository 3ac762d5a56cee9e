#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The formats the program plays, as libsndfile writes them at test time. WAV and FLAC keep every sample
// (counter songs survive them); the lossy ones keep only a sound near what they were given, so a
// recording of them is judged by where the sound is, not by its samples.
struct SongFormat {
    const char* name;
    const char* extension;
    // libsndfile's SF_FORMAT_... for writing it.
    int format;
    // Opus is only ever at 48 kHz; the others are written at the rate a test asks for.
    int fixedRate;
    bool exact;
};
const std::vector<SongFormat>& songFormats();
const SongFormat& songFormat(const std::string& name);

// `stem` with the format's extension.
std::string songFileName(const std::string& stem, const SongFormat& format);
// A tone of `ms` milliseconds (every frame sounds, none twice alike within a few frames) at `rate`, or the
// format's own rate; returns the file's name.
std::string writeToneSong(const std::string& stem, const SongFormat& format, std::int64_t ms,
                          int rate = 44100);
// A counter song (see writeCounterSong) in an exact format.
std::string writeCounterSongAs(const std::string& stem, const SongFormat& format, int song,
                               std::int64_t frames);

// The longest run of frames without sound in a recording of tone songs (interleaved stereo s16), between
// its first sound and its last; 0 when it sounds throughout or not at all.
std::int64_t longestSilence(const std::vector<std::int16_t>& samples);
// The same over several recorders of one sink: the shortest of their longest, as a block one recorder lost
// on its way from the monitor is a silence of its own.
std::int64_t longestSilence(const std::vector<std::vector<std::int16_t>>& recordings);
