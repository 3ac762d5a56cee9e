#pragma once

#include <cstddef>

// A sound that an output pulls: interleaved stereo float frames (OutputChannels), at the rate its owner
// started it with (AudioLane::rateFor says which).
//
// Threads: while a lane holds the source, read() and exhausted() are called by the lane, one call at a time,
// on the output's own thread or under the lane's guard. Neither waits: a source whose next frames are not
// ready yet gives fewer frames, or none.
class AudioSource {
public:
    static constexpr int OutputChannels = 2;

    virtual ~AudioSource() = default;

    // Copies up to `frames` frames that are ready and returns how many.
    virtual std::size_t read(float* samples, std::size_t frames) noexcept = 0;
    // No frame will follow the ones read.
    virtual bool exhausted() const noexcept = 0;
};
