#pragma once

#include "media/timeline/audio_source.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class SoundFile;

// The sound of one open file as a lane pulls it: stereo, at the rate a play was started with. A feeder
// thread of its own reads, folds the file's channels to stereo and converts the rate ahead into a ring;
// the output copies from the ring and never waits for the file.
//
// Threads: the constructor, start() and the destructor run on the event thread, start() only while no
// lane holds the source; read() and exhausted() on the lane's side; failure() on the event thread once the
// play has been heard to its end. The event thread never waits for the feeder: the destructor lets a feeder
// that is stuck in a read finish it on its own and then release the file.
class FileSource : public AudioSource {
public:
    explicit FileSource(std::unique_ptr<SoundFile> file);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Only what does not change while the file is read: its format and length.
    const SoundFile& file() const { return *m_file; }
    // A new play from the file's frame `frame` (0 to its frame count), at `rate` frames per second. Throws
    // std::logic_error when a lane is reading the source: the lane must have let go of it first.
    void start(std::int64_t frame, int rate);
    // Why the last play stopped before the file's end (a read or decoding failure part-way, named with the
    // file); empty when it reached the end.
    std::string failure() const;
    // Frames the lane has taken of the last play.
    std::int64_t framesGiven() const { return m_given.load(std::memory_order_acquire); }

    std::size_t read(float* samples, std::size_t frames) noexcept override;
    bool exhausted() const noexcept override;

private:
    struct Feed;

    // The file itself stays with the feed, which the feeder thread shares; this is a view for the event
    // thread of what never changes.
    const SoundFile* m_file;
    std::shared_ptr<Feed> m_feed;
    bool m_feederStarted = false;
    // The play being read; set on the event thread while no lane reads, read by the lane's side.
    std::atomic<std::uint64_t> m_epoch{0};
    std::atomic<std::int64_t> m_given{0};
    // A lane is inside read(): start() must not come then.
    std::atomic<bool> m_reading{false};
};
