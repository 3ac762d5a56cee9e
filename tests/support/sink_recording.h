#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Songs made so that a recording of the sink tells which song each frame belongs to, and where the sound
// was broken.
//
// Counter songs (for a sink that takes their rate unchanged): frame n of song k holds the 28-bit index
// (k << 22) + n, its low 14 bits plus one in the left channel and the next 14 plus one in the right, as
// 16-bit samples, so that no frame is silent and a frame lost, repeated or changed shows.
// Level songs (for a sink that resamples): every sample of song k is one level of its own.
void writeCounterSong(const std::string& fileName, int song, std::int64_t frames);
void writeLevelSong(const std::string& fileName, int song, std::int64_t frames);
// Frames [from, to) of counter song `song`, as interleaved stereo s16 samples at the end of `samples`.
void appendCounterFrames(std::vector<std::int16_t>& samples, int song, std::int64_t from, std::int64_t to);

// One stretch of a song in a recording: its frames in the recording, and for counter songs the song's own
// frame the stretch began with.
struct HeardStretch {
    int song = -1;
    std::int64_t firstFrame = 0;
    std::int64_t endFrame = 0;
    std::int64_t firstSongFrame = 0;
    std::int64_t frames() const { return endFrame - firstFrame; }
};

// The stretches of a recording (interleaved stereo s16), in order. A song heard whole and without a break
// is one stretch; a dropout or a lost or changed frame splits it.
std::vector<HeardStretch> counterStretches(const std::vector<std::int16_t>& samples);
std::vector<HeardStretch> levelStretches(const std::vector<std::int16_t>& samples);

// PipeWire without real-time priority, on a machine under load, now and then runs a cycle of its graph
// without a stream whose server was late to give its part: the sink hears silence for that cycle, at most
// its largest quantum, and the stream goes on from the very next frame in a later cycle. How many of the
// breaks between `stretches` (one song's, in one recording, in order) are such a silence.
constexpr std::int64_t PipeWireMaxQuantumFrames = 2048;
std::size_t lateCycleBreaks(const std::vector<HeardStretch>& stretches);

// A song as the recorders of one sink heard it. A block that one recorder lost on its way from the monitor
// (PipeWire's pulse server at 48 kHz loses one now and then) is in another; a frame that all of them lack
// was not played. A recorder only loses frames, never adds or repeats them, so each fault below is the most
// that any one recorder heard of it.
struct HeardSong {
    int song = -1;
    // Some recorder heard a frame of it; the figures below mean nothing otherwise.
    bool found = false;
    // Where the song is in the recording that heard it best.
    std::int64_t firstFrame = 0;
    std::int64_t endFrame = 0;
    // Counter songs: the song's own frames from the first to the one after the last heard; level songs:
    // the frames of the recording from the song's first to after its last.
    std::int64_t firstSongFrame = 0;
    std::int64_t frames = 0;
    // Frames inside the song that no recorder heard: a dropout (level songs: also frames of other sound).
    std::int64_t lostFrames = 0;
    // Counter songs: frames of silence or other sound between the song's frames, as a stream that ran dry
    // inserts them: a dropout that loses none of the song's frames, or a pause.
    std::int64_t insertedFrames = 0;
    // Counter songs: frames heard again (a refill that rendered again what the server still held), and
    // frames heard after a later frame of the song (two parts swapped).
    std::int64_t repeatedFrames = 0;
    std::int64_t outOfOrderFrames = 0;

    // The frames of a song of `songFrames` that a listener did not hear as written, once each and in order:
    // missing at its start, its end or inside, repeated, out of order, or broken by other sound. Zero for a
    // counter song heard whole as one stretch.
    std::int64_t framesNotAsWritten(std::int64_t songFrames) const;
};
struct Hearing {
    std::vector<HeardSong> songs;
    // Frames of silence between one song and the next, the shortest any recorder heard (a block a recorder
    // lost at an edge only lengthens its own).
    std::vector<std::int64_t> pauses;
};
Hearing hear(const std::vector<std::vector<std::int16_t>>& recordings, bool counterSongs);

// The hearing in words, for a failure's message.
std::string describe(const HeardSong& song);
std::string describe(const Hearing& heard);
