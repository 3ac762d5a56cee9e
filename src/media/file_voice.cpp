#include "media/file_voice.h"

#include "media/sample_ring.h"
#include "media/sound_file.h"
#include "media/waker.h"
#include "toolkit/failure.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

constexpr int MaxOutputChannels = 8;
// About a second of sound decoded ahead, so that a slow read is not heard; at most 4 MB of samples.
constexpr std::size_t RingSamplesMax = std::size_t{1} << 20;
constexpr std::size_t RingFramesMin = 4096;
// The first read of a play is short, so that its sound starts soon; later reads fill the ring in blocks.
constexpr std::size_t FirstReadFrames = 1024;
constexpr std::size_t ReadFrames = 8192;
constexpr std::chrono::milliseconds Forever{-1};

int ringChannels(int fileChannels) {
    return fileChannels > MaxOutputChannels ? 2 : fileChannels;
}

std::size_t ringFrames(int sampleRate, int channels) {
    const std::size_t wanted = std::max<std::size_t>(static_cast<std::size_t>(sampleRate), RingFramesMin);
    return std::max<std::size_t>(std::min(wanted, RingSamplesMax / static_cast<std::size_t>(channels)),
                                 FirstReadFrames);
}

} // namespace

// What the voice shares with its feeder thread. The feeder holds it too, so a feeder that is still in a read
// when the voice goes keeps the file until the read returns.
struct FileVoice::Feed {
    explicit Feed(std::unique_ptr<SoundFile> sound)
        : file(std::move(sound)), fileChannels(file->channels()),
          ring(ringFrames(file->sampleRate(), ringChannels(fileChannels)), ringChannels(fileChannels)),
          buffer(ReadFrames * static_cast<std::size_t>(ring.channels())) {
        if (fileChannels > MaxOutputChannels)
            wideBuffer.resize(ReadFrames * static_cast<std::size_t>(fileChannels));
    }

    void run();
    void sleepUntilNeeded(bool done);
    bool isCurrent(std::uint64_t epoch) const {
        return requestEpoch.load(std::memory_order_acquire) == epoch;
    }
    void finish(std::uint64_t epoch, const std::string& reason);
    std::size_t decode(std::size_t frames);

    const std::unique_ptr<SoundFile> file;
    const int fileChannels;
    SampleRing ring;

    // Guards the request, closing and the failure; held for no more than a look at them, never across a read.
    std::mutex mutex;
    // Wakes the feeder for a new play, for closing, and when the output has taken half of the ring.
    Waker waker;
    std::atomic<bool> hungry{false};
    // A play asks the feeder to decode from requestFrame on; each play has a new epoch. Written under the
    // mutex by the event thread; the feeder also reads requestEpoch without it, to drop a read that a newer
    // play has made stale.
    std::atomic<std::uint64_t> requestEpoch{0};
    std::int64_t requestFrame = 0;
    bool closing = false;
    // Why decoding of the play of endEpoch stopped before the file's end; empty when it reached the end.
    std::string failure;

    // Published by the feeder: the ring holds sound of this epoch's play (cleared before, so the output
    // reads nothing of an earlier one)...
    std::atomic<std::uint64_t> readyEpoch{0};
    // ...and holds all of it that there will be.
    std::atomic<std::uint64_t> endEpoch{0};

    // The feeder's own.
    std::vector<float> buffer;
    std::vector<float> wideBuffer;
};

void FileVoice::Feed::run() {
    std::uint64_t epoch = 0;
    bool done = true;
    bool first = false;
    for (;;) {
        bool restart = false;
        std::int64_t from = 0;
        if (isCurrent(epoch))
            sleepUntilNeeded(done);
        {
            const std::lock_guard lock(mutex);
            if (closing)
                return;
            if (!isCurrent(epoch)) {
                epoch = requestEpoch.load(std::memory_order_relaxed);
                from = requestFrame;
                restart = true;
            }
        }
        if (restart) {
            ring.clear();
            readyEpoch.store(epoch, std::memory_order_release);
            done = false;
            first = true;
            try {
                file->seek(from);
            } catch (const MediaFailure& failed) {
                finish(epoch, failed.what());
                done = true;
            }
        }
        if (done)
            continue;
        const std::size_t frames = std::min(ring.writable(), first ? FirstReadFrames : ReadFrames);
        if (frames == 0)
            continue;
        first = false;
        std::size_t got = 0;
        try {
            got = decode(frames);
        } catch (const MediaFailure& failed) {
            if (isCurrent(epoch))
                finish(epoch, failed.what());
            done = true;
            continue;
        }
        if (!isCurrent(epoch))
            continue;
        ring.write(buffer.data(), got);
        if (got < frames) {
            finish(epoch, {});
            done = true;
        }
    }
}

// A feeder at the end of its play sleeps until the next one or the close; one whose ring is full sleeps
// until the output has taken half of it. It says it is not hungry before it looks at the ring again, and
// the output moves the ring on before it looks at that, all in one sequential order: so either the output
// sees that it must wake the feeder, or the feeder sees the room itself.
void FileVoice::Feed::sleepUntilNeeded(bool done) {
    if (done) {
        waker.wait(Forever);
        return;
    }
    const auto full = [this] { return ring.writable() < std::min(ReadFrames, ring.capacity() / 2); };
    if (!full())
        return;
    hungry.store(false);
    if (full())
        waker.wait(Forever);
}

void FileVoice::Feed::finish(std::uint64_t epoch, const std::string& reason) {
    {
        const std::lock_guard lock(mutex);
        failure = reason;
    }
    endEpoch.store(epoch, std::memory_order_release);
}

// Files of more than 8 channels are folded to stereo: even channels go left, odd ones right, each side the
// mean of its channels.
std::size_t FileVoice::Feed::decode(std::size_t frames) {
    if (wideBuffer.empty())
        return static_cast<std::size_t>(file->read(buffer.data(), static_cast<std::int64_t>(frames)));
    const std::size_t got =
        static_cast<std::size_t>(file->read(wideBuffer.data(), static_cast<std::int64_t>(frames)));
    const float leftShare = 1.0f / static_cast<float>((fileChannels + 1) / 2);
    const float rightShare = 1.0f / static_cast<float>(fileChannels / 2);
    for (std::size_t frame = 0; frame < got; ++frame) {
        float left = 0;
        float right = 0;
        const float* in = &wideBuffer[frame * static_cast<std::size_t>(fileChannels)];
        for (int channel = 0; channel < fileChannels; ++channel)
            (channel % 2 == 0 ? left : right) += in[channel];
        buffer[2 * frame] = left * leftShare;
        buffer[2 * frame + 1] = right * rightShare;
    }
    return got;
}

FileVoice::FileVoice(std::unique_ptr<SoundFile> file, std::function<void()> onEnd,
                     std::function<void(const std::string&)> onLost)
    : m_file(file.get()), m_feed(std::make_shared<Feed>(std::move(file))), m_onEnd(std::move(onEnd)),
      m_onLost(std::move(onLost)) {}

FileVoice::~FileVoice() {
    {
        const std::lock_guard lock(m_feed->mutex);
        m_feed->closing = true;
    }
    m_feed->waker.wake();
}

void FileVoice::seek(std::int64_t frame) {
    m_frame.store(frame, std::memory_order_release);
}

void FileVoice::start(std::uint64_t generation) {
    m_generation.store(generation, std::memory_order_relaxed);
    const std::uint64_t epoch = m_epoch.load(std::memory_order_relaxed) + 1;
    m_epoch.store(epoch, std::memory_order_relaxed);
    {
        const std::lock_guard lock(m_feed->mutex);
        m_feed->requestFrame = frame();
        m_feed->requestEpoch.store(epoch, std::memory_order_release);
    }
    m_feed->waker.wake();
    if (!m_feederStarted) {
        // Detached: the event thread never waits for a feeder, which ends by itself once the voice is gone.
        std::thread([feed = m_feed] { feed->run(); }).detach();
        m_feederStarted = true;
    }
}

FileVoice::End FileVoice::end() const {
    End end{m_endedGeneration.load(std::memory_order_acquire), {}};
    const std::lock_guard lock(m_feed->mutex);
    end.failure = m_feed->failure;
    return end;
}

int FileVoice::channels() const {
    return m_feed->ring.channels();
}

int FileVoice::sampleRate() const {
    return m_file->sampleRate();
}

std::size_t FileVoice::read(float* samples, std::size_t frames) noexcept {
    if (m_feed->readyEpoch.load(std::memory_order_acquire) != m_epoch.load(std::memory_order_relaxed))
        return 0;
    SampleRing& ring = m_feed->ring;
    const std::size_t got = ring.read(samples, frames);
    m_frame.fetch_add(static_cast<std::int64_t>(got), std::memory_order_release);
    if (ring.readable() <= ring.capacity() / 2 && !m_feed->hungry.exchange(true))
        m_feed->waker.wake();
    return got;
}

bool FileVoice::exhausted() const noexcept {
    const std::uint64_t epoch = m_epoch.load(std::memory_order_relaxed);
    return m_feed->endEpoch.load(std::memory_order_acquire) == epoch &&
           m_feed->readyEpoch.load(std::memory_order_acquire) == epoch && m_feed->ring.readable() == 0;
}

void FileVoice::drained() noexcept {
    m_endedGeneration.store(m_generation.load(std::memory_order_relaxed), std::memory_order_release);
    m_onEnd();
}

void FileVoice::lost(const std::string& reason) {
    m_onLost(reason);
}
