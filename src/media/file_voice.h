#pragma once

#include "media/audio_source.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class SoundFile;

// The sound of one open file. A feeder thread of its own reads and decodes ahead into a ring of samples;
// the output copies from the ring and never waits for the file. The position is the count of frames handed
// to the output. Each play's end is reported with the generation it was started with.
//
// Threads: the constructor, seek(), start(), lost() and the destructor run on the event thread, seek() and
// start() only while the voice is not added to an output; read(), exhausted() and drained() run on the
// output's thread; frame() and the end may be read anywhere. The event thread never waits for the feeder:
// the destructor lets a feeder that is stuck in a read finish it on its own and then release the file.
class FileVoice : public AudioSource {
public:
    // How a play ended.
    struct End {
        std::uint64_t generation = 0; // 0: no play has ended
        // Empty when the play was handed out to the file's end; otherwise why it was cut short (a read or
        // decoding failure part-way, named with the file).
        std::string failure;
    };
    // `onEnd` runs on the output's thread (or wherever the output calls drained()) once a play has ended;
    // `onLost` runs on the event thread when the output has lost its device, with the reason.
    FileVoice(std::unique_ptr<SoundFile> file, std::function<void()> onEnd,
              std::function<void(const std::string&)> onLost);
    ~FileVoice() override;
    FileVoice(const FileVoice&) = delete;
    FileVoice& operator=(const FileVoice&) = delete;

    // Only what does not change while the file is read: its format and length.
    const SoundFile& file() const { return *m_file; }
    // The next play starts at `frame` (0 to the file's frame count).
    void seek(std::int64_t frame);
    // A new play from the position, whose end is reported with `generation` (above 0).
    void start(std::uint64_t generation);
    std::int64_t frame() const { return m_frame.load(std::memory_order_acquire); }
    // The last play that ended; read it on the event thread after onEnd.
    End end() const;
    std::uint64_t endedGeneration() const { return m_endedGeneration.load(std::memory_order_acquire); }

    int channels() const override;
    int sampleRate() const override;
    std::size_t read(float* samples, std::size_t frames) noexcept override;
    bool exhausted() const noexcept override;
    void drained() noexcept override;
    void lost(const std::string& reason) override;

private:
    struct Feed;

    // The file itself stays with the feed, which the feeder thread shares; this is a view for the event
    // thread of what never changes.
    const SoundFile* m_file;
    std::shared_ptr<Feed> m_feed;
    std::function<void()> m_onEnd;
    std::function<void(const std::string&)> m_onLost;
    bool m_feederStarted = false;
    // Set on the event thread while the voice is not added, read by the output.
    std::atomic<std::uint64_t> m_epoch{0};
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<std::int64_t> m_frame{0};
    std::atomic<std::uint64_t> m_endedGeneration{0};
};
