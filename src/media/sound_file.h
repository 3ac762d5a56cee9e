#pragma once

#include "media/device_type.h"

#include <cstdint>
#include <sndfile.h>
#include <string>

// An open sound file, read through libsndfile.
class SoundFile {
public:
    // MediaFailure with the reason (libsndfile's own text where it has one) when the file cannot be
    // opened or is not of a format that a device of `type` takes. Only regular files are opened, so a FIFO
    // or a device never blocks the caller.
    SoundFile(const std::string& fileName, DeviceType type);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    std::int64_t frames() const { return m_info.frames; }
    int sampleRate() const { return m_info.samplerate; }
    int channels() const { return m_info.channels; }
    // Whole milliseconds, truncated; 0 when the file does not tell its length.
    std::int32_t lengthMs() const;
    // The time of a frame in whole milliseconds (truncated, at most the largest int32), and the first frame
    // at or after a time, so that msAt(frameAt(ms)) == ms at any rate of 1000 Hz or more.
    std::int32_t msAt(std::int64_t frame) const;
    std::int64_t frameAt(std::int32_t milliseconds) const;

    // Reads up to `frames` frames of interleaved float samples at the current read point.
    std::int64_t readFloat(float* samples, std::int64_t frames) noexcept;
    // Moves the read point; returns the frame reached, or -1 when the file cannot seek.
    std::int64_t seek(std::int64_t frame);

private:
    SNDFILE* m_file = nullptr;
    SF_INFO m_info{};
};
