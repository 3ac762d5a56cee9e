#pragma once

#include <cstddef>

// A sound that an AudioOutput pulls, in its own format (interleaved float samples).
//
// Threads: while the source is added to an output, read() and drained() are called on the output's thread,
// one call at a time; the owner leaves the source's decoder alone until the output has removed it.
class AudioSource {
public:
    virtual ~AudioSource() = default;

    // 1 to 8; constant while the source is added.
    virtual int channels() const = 0;
    // Frames per second, above 0; constant while the source is added.
    virtual int sampleRate() const = 0;
    // Fills up to `frames` frames (frames * channels() floats) and returns how many; 0 once the sound has
    // no more. The output asks for at least one frame.
    virtual std::size_t read(float* samples, std::size_t frames) noexcept = 0;
    // Every frame read has been handed to the sound device: the sound has ended. Called once per add,
    // after read() returned 0.
    virtual void drained() noexcept = 0;
};
