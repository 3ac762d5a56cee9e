#pragma once

#include <cstddef>
#include <string>

// A sound that an AudioOutput pulls, in its own format (interleaved float samples).
//
// Threads: while the source is added to an output, read(), exhausted() and drained() are called on the
// output's thread, one call at a time; lost() on the event thread. None of them waits: a source whose next
// frames are not ready yet gives fewer frames, or none.
class AudioSource {
public:
    virtual ~AudioSource() = default;

    // 1 to 8; constant while the source is added.
    virtual int channels() const = 0;
    // Frames per second, above 0; constant while the source is added.
    virtual int sampleRate() const = 0;
    // Copies up to `frames` frames (frames * channels() floats) that are ready and returns how many.
    virtual std::size_t read(float* samples, std::size_t frames) noexcept = 0;
    // No frame will follow the ones read: the sound is over once they have been handed out.
    virtual bool exhausted() const noexcept = 0;
    // Every frame read has been handed to the sound device. Called once per add, after exhausted().
    virtual void drained() noexcept = 0;
    // The output has lost its sound device and plays nothing more of this source; `reason` says so for the
    // user. The source is still added: its owner takes it off.
    virtual void lost(const std::string& reason) = 0;
};
