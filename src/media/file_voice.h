#pragma once

#include "media/audio_source.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SoundFile;

// The sound of one open file, streamed from its decoder. Counts the frames handed out, which is the play
// position, and reports the end of each play with the generation it was started with.
//
// Threads: seek() and start() run on the event thread while the voice is not added to an output; read()
// and drained() run on the output's thread; frame() and ended() may be read anywhere.
class FileVoice : public AudioSource {
public:
    // Called on the output's thread when a play has been handed out completely.
    using EndHandler = std::function<void(std::uint64_t generation)>;

    FileVoice(std::unique_ptr<SoundFile> file, EndHandler onEnd);
    ~FileVoice() override;

    const SoundFile& file() const { return *m_file; }
    // The next read starts at `frame` (0 to the file's frame count).
    void seek(std::int64_t frame);
    // A new play from the read point, whose end is reported with `generation`.
    void start(std::uint64_t generation);
    std::int64_t frame() const { return m_frame.load(std::memory_order_relaxed); }
    bool ended() const { return m_ended.load(std::memory_order_acquire); }

    // Files of more than 8 channels are folded to stereo, which every output takes.
    int channels() const override;
    int sampleRate() const override;
    std::size_t read(float* samples, std::size_t frames) noexcept override;
    void drained() noexcept override;

private:
    std::size_t readFolded(float* samples, std::size_t frames) noexcept;

    std::unique_ptr<SoundFile> m_file;
    EndHandler m_onEnd;
    std::uint64_t m_generation = 0;
    // The unfolded frames of a file of more than 8 channels; sized once, so reading never allocates.
    std::vector<float> m_wide;
    std::atomic<std::int64_t> m_frame{0};
    std::atomic<bool> m_ended{false};
};
