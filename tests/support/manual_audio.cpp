#include "support/manual_audio.h"

#include "media/timeline/audio_source.h"
#include "media/timeline/lane_timeline.h"
#include "toolkit/failure.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <deque>
#include <gtest/gtest.h>
#include <thread>

namespace {

// How long a source may keep its next frames from the ideal device before the test fails.
constexpr auto ReadyTimeout = std::chrono::seconds(10);
constexpr std::size_t HistoryFrames = 4096;
// A frame: the fades are the timeline's own business, and positions read as the time that passed.
constexpr std::size_t FadeFrames = 1;
constexpr std::int64_t DayMs = 24 * 3600 * 1000;

// A source that waits for its decoder: an ideal device never runs short.
class WaitingSource : public AudioSource {
public:
    explicit WaitingSource(AudioSource& source) : m_source(source) {}
    std::size_t read(float* samples, std::size_t frames) noexcept override {
        const auto since = std::chrono::steady_clock::now();
        for (;;) {
            const std::size_t got = m_source.read(samples, frames);
            if (got > 0 || m_source.exhausted())
                return got;
            if (std::chrono::steady_clock::now() - since > ReadyTimeout) {
                ADD_FAILURE() << "a source gave no sound for " << ReadyTimeout.count() << " s";
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    bool exhausted() const noexcept override { return m_source.exhausted(); }
    AudioSource& source() const { return m_source; }

private:
    AudioSource& m_source;
};

} // namespace

class ManualAudio::Lane : public AudioLane {
public:
    Lane(ManualAudio& output, std::string name, Listener& listener)
        : m_output(output), m_name(std::move(name)), m_listener(listener), m_aheadMs(output.aheadMs) {
        m_output.m_lanes.push_back(this);
    }
    ~Lane() override { std::erase(m_output.m_lanes, this); }

    // A play runs at its file's rate; a queued one at the lane's.
    int rateFor(int fileRate, bool queued) const override {
        if (queued && m_rate > 0)
            return m_rate;
        m_nextRate = fileRate;
        return fileRate;
    }

    void play(AudioSource& source, std::uint64_t id, bool fadeIn) override {
        if (!m_output.failure.empty())
            throw MediaFailure(m_output.failure);
        takeBack();
        m_timeline.play(wrap(source), id, fadeIn);
        m_rate = m_nextRate;
        m_elapsedMs = 0;
        m_playStart = m_timeline.written();
    }
    bool queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames) override {
        return m_timeline.queue(wrap(source), id, gapFrames);
    }
    bool move(std::uint64_t id, std::int64_t gapFrames) override { return m_timeline.move(id, gapFrames); }
    void stop(std::uint64_t id) override {
        takeBack();
        m_timeline.stop(id);
    }
    void setPaused(std::uint64_t id, bool paused) override {
        if (m_timeline.empty())
            ADD_FAILURE() << "a play paused or resumed on a lane that holds none";
        takeBack();
        m_timeline.setPaused(id, paused);
    }
    std::int64_t framesHeard(std::uint64_t id) const override { return m_timeline.framesHeard(id); }

    // A second at a time, and no further once nothing sounds: a test may let a day pass.
    void advance(std::int64_t milliseconds) {
        for (std::int64_t done = 0; done < milliseconds && m_rate > 0 && (hasSoundAhead() || !m_held.empty());
             done += 1000)
            advanceBy(std::min<std::int64_t>(milliseconds - done, 1000));
    }
    int ends() const { return m_ends; }
    bool hasSoundAhead() const { return m_timeline.hasSoundAhead(); }
    void lose(const std::string& reason) {
        m_timeline.clear();
        m_held.clear();
        QMetaObject::invokeMethod(
            &m_context, [this, reason] { m_listener.lost(reason); }, Qt::QueuedConnection);
    }

private:
    // Counts the ends the timeline tells before passing them on.
    struct CountingListener : Listener {
        CountingListener(Lane& lane, Listener& listener) : lane(lane), listener(listener) {}
        void playEnded(std::uint64_t id) noexcept override {
            ++lane.m_ends;
            listener.playEnded(id);
        }
        void lost(const std::string& reason) override { listener.lost(reason); }
        Lane& lane;
        Listener& listener;
    };

    // Frames are rounded up, as a device hands out whole frames: the position then reads the time that
    // passed.
    std::int64_t framesIn(std::int64_t milliseconds) const { return (milliseconds * m_rate + 999) / 1000; }

    void advanceBy(std::int64_t milliseconds) {
        m_elapsedMs += milliseconds;
        const std::int64_t heardTo = m_playStart + framesIn(m_elapsedMs);
        const std::int64_t frames = m_playStart + framesIn(m_elapsedMs + m_aheadMs) - m_timeline.written();
        std::vector<float> buffer(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)) * 2);
        m_timeline.render(buffer.data(), buffer.size() / 2);
        for (std::size_t i = 0; i < buffer.size(); i += 2)
            m_held.push_back(buffer[i]);
        const auto heardNow = static_cast<std::size_t>(std::clamp<std::int64_t>(
            heardTo - m_timeline.playPoint(), 0, static_cast<std::int64_t>(m_held.size())));
        std::vector<float>& heard = m_output.m_playPoint[m_name];
        heard.insert(heard.end(), m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(heardNow));
        m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(heardNow));
        m_timeline.advancePlayPoint(m_timeline.playPoint() + static_cast<std::int64_t>(heardNow), m_counting);
    }

    // A cut on a lane that holds sound ahead: what it held is dropped and rendered again after the command.
    void takeBack() {
        m_timeline.rewind(m_timeline.playPoint());
        m_held.clear();
    }

    // The wrappers live as long as the lane, which a test's few plays keep small.
    AudioSource& wrap(AudioSource& source) {
        m_wrapped.push_back(std::make_unique<WaitingSource>(source));
        return *m_wrapped.back();
    }

    ManualAudio& m_output;
    std::string m_name;
    Listener& m_listener;
    CountingListener m_counting{*this, m_listener};
    int m_ends = 0;
    LaneTimeline m_timeline{HistoryFrames, FadeFrames};
    std::vector<std::unique_ptr<WaitingSource>> m_wrapped;
    QObject m_context;
    int m_rate = 0;
    mutable int m_nextRate = 0;
    const std::int64_t m_aheadMs;
    // Since the last play() started, at m_playStart on the timeline; the frames rendered, not yet heard.
    std::int64_t m_elapsedMs = 0;
    std::int64_t m_playStart = 0;
    std::deque<float> m_held;
};

ManualAudio::ManualAudio() = default;

// A lane still open here would be read by a real output after its owner has released it.
ManualAudio::~ManualAudio() {
    if (!m_lanes.empty())
        ADD_FAILURE() << m_lanes.size() << " lane(s) still open when the output goes";
}

std::unique_ptr<AudioLane> ManualAudio::openLane(const std::string& name, AudioLane::Listener& listener) {
    return std::make_unique<Lane>(*this, name, listener);
}

void ManualAudio::advance(std::int64_t milliseconds) {
    for (Lane* lane : m_lanes)
        lane->advance(milliseconds);
}

void ManualAudio::advanceToAnEnd() {
    const auto ends = [this] {
        int count = 0;
        for (const Lane* lane : m_lanes)
            count += lane->ends();
        return count;
    };
    const int before = ends();
    for (std::int64_t ms = 0; ms < DayMs && ends() == before && sounding() > 0; ++ms)
        advance(1);
}

int ManualAudio::sounding() const {
    return static_cast<int>(std::count_if(m_lanes.begin(), m_lanes.end(),
                                          [](const Lane* lane) { return lane->hasSoundAhead(); }));
}

std::vector<float> ManualAudio::heard(const std::string& lane) const {
    const auto found = m_playPoint.find(lane);
    return found == m_playPoint.end() ? std::vector<float>{} : found->second;
}

void ManualAudio::lose(const std::string& reason) {
    for (Lane* lane : m_lanes)
        lane->lose(reason);
}
