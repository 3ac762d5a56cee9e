#pragma once

#include "media/decode/device_type.h"

#include <cstdint>
#include <memory>
#include <sndfile.h>
#include <string>
#include <vector>

class ByteSource;

// An open sound file, decoded through libsndfile.
class SoundFile {
public:
    // MediaFailure naming the file and the reason in the user's terms when the file cannot be opened, is
    // not of a format that a device of `type` takes, or has a sample rate or channel count that cannot be
    // played. Only regular files are opened, so a FIFO or a device never blocks the caller.
    SoundFile(const std::string& fileName, DeviceType type);
    // The same, reading the file's bytes from `bytes` (tests give bytes that stall or fail).
    SoundFile(const std::string& fileName, DeviceType type, std::unique_ptr<ByteSource> bytes);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    const std::string& fileName() const { return m_fileName; }
    std::int64_t frames() const { return m_info.frames; }
    int sampleRate() const { return m_info.samplerate; }
    int channels() const { return m_info.channels; }
    // Where each channel is meant to sound (libsndfile's SF_CHANNEL_MAP_...): from the file where it says,
    // otherwise the usual order for its channel count.
    std::vector<int> channelMap() const;
    // Whole milliseconds, truncated; 0 when the file does not tell its length.
    std::int32_t lengthMs() const;
    // The time of a frame in whole milliseconds (truncated, at most the largest int32), and the first frame
    // at or after a time, so that msAt(frameAt(ms)) == ms at any rate of 1000 Hz or more.
    std::int32_t msAt(std::int64_t frame) const;
    std::int64_t frameAt(std::int32_t milliseconds) const;

    // Reads up to `frames` frames of interleaved float samples at the read point; fewer only where the
    // sound ends or a failure follows. MediaFailure naming the file and the reason when it cannot be read or
    // decoded: the frames before that point come first, the failure with the next read.
    std::int64_t read(float* samples, std::int64_t frames);
    // Moves the read point to `frame`, 0 to frames(); MediaFailure when the file cannot be moved in.
    void seek(std::int64_t frame);

private:
    void checkName(DeviceType type) const;
    void open(DeviceType type);
    std::int64_t readFrames(float* samples, std::int64_t frames);
    [[noreturn]] void refuse(const std::string& reason);
    std::string unreadableReason();

    static sf_count_t virtualSize(void* self);
    static sf_count_t virtualSeek(sf_count_t offset, int whence, void* self);
    static sf_count_t virtualRead(void* bytes, sf_count_t count, void* self);
    static sf_count_t virtualWrite(const void* bytes, sf_count_t count, void* self);
    static sf_count_t virtualTell(void* self);

    std::string m_fileName;
    std::unique_ptr<ByteSource> m_bytes;
    // libsndfile's read point in the bytes, and the reason of the last failed read (empty: none).
    std::int64_t m_offset = 0;
    std::string m_readFailure;
    // A failure found after a read that still gave frames, for the next read.
    std::string m_pendingFailure;
    SNDFILE* m_file = nullptr;
    SF_INFO m_info{};
    // 16-bit PCM wave files are read as libsndfile's shorts and scaled here, in a loop the compiler
    // vectorises; libsndfile's own float conversion of them is a slower loop giving the same values.
    bool m_shortsScaledHere = false;
    std::vector<short> m_shorts;
};
