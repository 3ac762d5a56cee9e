#include "media/decode/file_source.h"

#include "media/decode/rate_converter.h"
#include "media/decode/sample_ring.h"
#include "media/decode/sound_file.h"
#include "media/decode/stereo_fold.h"
#include "media/wakeup/thread_wakeup.h"
#include "toolkit/failure.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int Channels = AudioSource::OutputChannels;
// About a second of the play's sound decoded ahead, so that a slow read is not heard.
constexpr std::size_t RingFramesMin = 4096;
constexpr std::size_t RingFramesMax = std::size_t{1} << 19;
// The first read of a play is short, so that its sound starts soon; later reads fill the ring in blocks.
constexpr std::size_t FirstReadFrames = 1024;
constexpr std::size_t ReadFrames = 8192;
constexpr std::chrono::milliseconds Forever{-1};

std::size_t ringFrames(int playRate) {
    return std::clamp<std::size_t>(static_cast<std::size_t>(playRate), RingFramesMin, RingFramesMax);
}

} // namespace

// What the source shares with its feeder thread. The feeder holds it too, so a feeder that is still in a
// read when the source goes keeps the file until the read returns.
struct FileSource::Feed {
    explicit Feed(std::unique_ptr<SoundFile> sound)
        : file(std::move(sound)), fold(file->channels(), file->channelMap()),
          ring(0, Channels), // sized when a play begins, by its rate
          wide(ReadFrames * static_cast<std::size_t>(file->channels())), stereo(ReadFrames * Channels) {}

    void run();
    void sleepUntilNeeded(bool done);
    bool isCurrent(std::uint64_t epoch) const {
        return requestEpoch.load(std::memory_order_acquire) == epoch;
    }
    void begin(std::uint64_t epoch, std::int64_t from, int rate);
    void finish(std::uint64_t epoch, const std::string& reason);
    // Decodes up to `frames` file frames into `stereo`; returns how many, fewer only at the end.
    std::size_t decode(std::size_t frames);
    // Moves sound into the ring; returns false once the play's sound is all in it.
    bool feed(std::uint64_t epoch, bool first);
    bool feedConverted(std::uint64_t epoch, std::size_t limit);

    const std::unique_ptr<SoundFile> file;
    const StereoFold fold;
    SampleRing ring;

    // Guards the request, closing and the failure; held for no more than a look at them, never across a read.
    std::mutex mutex;
    // Wakes the feeder for a new play, for closing, and when the lane has taken half of the ring.
    ThreadWakeup wakeup;
    std::atomic<bool> hungry{false};
    // A play asks the feeder to decode from requestFrame on at requestRate; each play has a new epoch.
    // Written under the mutex by the event thread; the feeder also reads requestEpoch without it, to drop a
    // read that a newer play has made stale.
    std::atomic<std::uint64_t> requestEpoch{0};
    std::int64_t requestFrame = 0;
    int requestRate = 0;
    bool closing = false;
    // Why decoding of the play of endEpoch stopped before the file's end; empty when it reached the end.
    std::string failure;

    // Published by the feeder: the ring holds sound of this epoch's play (cleared before, so the lane reads
    // nothing of an earlier one)...
    std::atomic<std::uint64_t> readyEpoch{0};
    // ...and holds all of it that there will be.
    std::atomic<std::uint64_t> endEpoch{0};

    // The feeder's own: the decoded frames, and the rate converter of a play at another rate than the
    // file's, with what it gave that the ring had no room for yet.
    std::vector<float> wide;
    std::vector<float> stereo;
    std::unique_ptr<RateConverter> converter;
    std::vector<float> converted;
    std::size_t convertedFrom = 0;
    std::size_t convertedFrames = 0;
    // Why the file's reads failed, told once the frames before the failure are through the converter.
    std::string convertFailure;
    // File frames read at a time through the converter: a block gives at most a block after it.
    std::size_t convertBlock = ReadFrames;
};

void FileSource::Feed::run() {
    std::uint64_t epoch = 0;
    bool done = true;
    bool first = false;
    for (;;) {
        if (isCurrent(epoch))
            sleepUntilNeeded(done);
        std::int64_t from = 0;
        int rate = 0;
        {
            const std::lock_guard lock(mutex);
            if (closing)
                return;
            if (isCurrent(epoch)) {
                rate = -1;
            } else {
                epoch = requestEpoch.load(std::memory_order_relaxed);
                from = requestFrame;
                rate = requestRate;
            }
        }
        if (rate >= 0) {
            done = false;
            first = true;
            try {
                begin(epoch, from, rate);
            } catch (const MediaFailure& failed) {
                finish(epoch, failed.what());
                done = true;
            }
        }
        if (done)
            continue;
        try {
            done = !feed(epoch, first);
            first = false;
        } catch (const MediaFailure& failed) {
            if (isCurrent(epoch))
                finish(epoch, failed.what());
            done = true;
        }
        if (done && isCurrent(epoch) && endEpoch.load(std::memory_order_relaxed) != epoch)
            finish(epoch, {});
    }
}

void FileSource::Feed::begin(std::uint64_t epoch, std::int64_t from, int rate) {
    ring.reset(ringFrames(rate));
    readyEpoch.store(epoch, std::memory_order_release);
    converter.reset();
    convertedFrames = 0;
    convertFailure.clear();
    if (rate != file->sampleRate()) {
        try {
            converter = std::make_unique<RateConverter>(file->sampleRate(), rate, Channels);
        } catch (const MediaFailure& failed) {
            throw MediaFailure("Cannot convert " + file->fileName() + ": " + failed.what());
        }
        convertBlock = std::min(converter->inputFor(ReadFrames), ReadFrames);
        converted.resize(ReadFrames * Channels);
    }
    file->seek(from);
}

// A feeder at the end of its play sleeps until the next one or the close; one whose ring is full sleeps
// until the lane has taken half of it. It says it is not hungry before it looks at the ring again, and
// the lane moves the ring on before it looks at that, all in one sequential order: so either the lane sees
// that it must wake the feeder, or the feeder sees the room itself.
void FileSource::Feed::sleepUntilNeeded(bool done) {
    if (done) {
        wakeup.wait(Forever);
        return;
    }
    const auto full = [this] { return ring.writable() < std::min(ReadFrames, ring.capacity() / 2); };
    if (!full())
        return;
    hungry.store(false);
    if (full())
        wakeup.wait(Forever);
}

bool FileSource::Feed::feed(std::uint64_t epoch, bool first) {
    const std::size_t limit = first ? FirstReadFrames : ReadFrames;
    if (converter != nullptr)
        return feedConverted(epoch, std::min(limit, convertBlock));
    const std::size_t frames = std::min(ring.writable(), limit);
    if (frames == 0)
        return true;
    const std::size_t got = decode(frames);
    if (isCurrent(epoch))
        ring.write(stereo.data(), got);
    if (got == frames)
        return true;
    // A short read is the end, or the failure that the next read tells.
    const std::size_t more = decode(1);
    if (isCurrent(epoch))
        ring.write(stereo.data(), more);
    return more > 0;
}

// What the converter gave first; then more of it, and more of the file into it once it needs that. The
// frames before a read's failure are converted and given first, the failure after them.
bool FileSource::Feed::feedConverted(std::uint64_t epoch, std::size_t limit) {
    if (convertedFrames > 0) {
        const std::size_t wrote = ring.write(&converted[convertedFrom * Channels], convertedFrames);
        convertedFrom += wrote;
        convertedFrames -= wrote;
        return true;
    }
    convertedFrom = 0;
    convertedFrames = converter->pull(converted.data(), ReadFrames);
    if (convertedFrames > 0)
        return true;
    if (converter->drained()) {
        if (!convertFailure.empty())
            throw MediaFailure(std::exchange(convertFailure, {}));
        return false;
    }
    try {
        const std::size_t got = decode(limit);
        converter->push(stereo.data(), got);
        if (got < limit) {
            const std::size_t more = decode(1);
            converter->push(stereo.data(), more);
            if (more == 0)
                converter->finish();
        }
    } catch (const MediaFailure& failed) {
        convertFailure = failed.what();
        converter->finish();
    }
    if (isCurrent(epoch))
        convertedFrames = converter->pull(converted.data(), ReadFrames);
    return true;
}

void FileSource::Feed::finish(std::uint64_t epoch, const std::string& reason) {
    {
        const std::lock_guard lock(mutex);
        failure = reason;
    }
    endEpoch.store(epoch, std::memory_order_release);
}

std::size_t FileSource::Feed::decode(std::size_t frames) {
    const auto got = static_cast<std::size_t>(file->read(wide.data(), static_cast<std::int64_t>(frames)));
    fold.apply(wide.data(), stereo.data(), got);
    return got;
}

FileSource::FileSource(std::unique_ptr<SoundFile> file)
    : m_file(file.get()), m_feed(std::make_shared<Feed>(std::move(file))) {}

FileSource::~FileSource() {
    {
        const std::lock_guard lock(m_feed->mutex);
        m_feed->closing = true;
    }
    m_feed->wakeup.wake();
}

// The feeder clears the ring for the new play: a lane still reading would read the ring as it is cleared.
// A read either began before the new epoch was published, and is seen here, or sees the new epoch and leaves
// the ring alone (both orders are sequentially consistent).
void FileSource::start(std::int64_t frame, int rate) {
    const std::uint64_t epoch = m_epoch.load(std::memory_order_relaxed) + 1;
    m_epoch.store(epoch);
    if (m_reading.load())
        throw std::logic_error("A play started on a sound source that a lane still reads");
    m_given.store(0, std::memory_order_release);
    {
        const std::lock_guard lock(m_feed->mutex);
        m_feed->requestFrame = frame;
        m_feed->requestRate = rate;
        m_feed->requestEpoch.store(epoch, std::memory_order_release);
    }
    m_feed->wakeup.wake();
    if (!m_feederStarted) {
        // Detached: the event thread never waits for a feeder, which ends by itself once the source is gone.
        std::thread([feed = m_feed] { feed->run(); }).detach();
        m_feederStarted = true;
    }
}

std::string FileSource::failure() const {
    const std::lock_guard lock(m_feed->mutex);
    return m_feed->failure;
}

std::size_t FileSource::read(float* samples, std::size_t frames) noexcept {
    m_reading.store(true);
    if (m_feed->readyEpoch.load(std::memory_order_acquire) != m_epoch.load()) {
        m_reading.store(false, std::memory_order_release);
        return 0;
    }
    SampleRing& ring = m_feed->ring;
    const std::size_t got = ring.read(samples, frames);
    m_reading.store(false, std::memory_order_release);
    m_given.fetch_add(static_cast<std::int64_t>(got), std::memory_order_release);
    if (ring.readable() <= ring.capacity() / 2 && !m_feed->hungry.exchange(true))
        m_feed->wakeup.wake();
    return got;
}

bool FileSource::exhausted() const noexcept {
    const std::uint64_t epoch = m_epoch.load(std::memory_order_relaxed);
    return m_feed->endEpoch.load(std::memory_order_acquire) == epoch &&
           m_feed->readyEpoch.load(std::memory_order_acquire) == epoch && m_feed->ring.readable() == 0;
}
