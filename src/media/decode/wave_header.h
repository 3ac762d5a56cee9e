#pragma once

#include <cstdint>

class ByteSource;

// What the header of a RIFF or RF64 wave file says of its sound, read without libsndfile so that a file it
// refuses can be explained in the user's terms.
struct WaveHeader {
    enum class Kind {
        NotWave,   // no RIFF, RF64 or BW64 "WAVE" signature
        Truncated, // the file ends before its format and the start of its sound data have been read
        Complete,  // the format chunk and the start of the data chunk are there
    };
    Kind kind = Kind::NotWave;
    // From the format chunk; valid when kind is Complete.
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
};

// Reads the header from the start of `bytes`; a failed read counts as the end of the file.
WaveHeader readWaveHeader(ByteSource& bytes);
