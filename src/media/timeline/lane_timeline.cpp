#include "media/timeline/lane_timeline.h"

#include "media/timeline/audio_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t Channels = AudioSource::OutputChannels;
constexpr std::size_t SpansReserved = 64;
constexpr std::size_t RetiredReserved = 16;

} // namespace

// One play: its source, the frames of it kept from its play point on, and where they went on the lane.
// Play frames count the source's frames from the one the play started at.
struct LaneTimeline::Play {
    Play(AudioSource& sound, std::uint64_t playId, std::size_t ringFrames)
        : source(&sound), id(playId), capacity(ringFrames), ring(ringFrames * Channels) {
        spans.reserve(SpansReserved);
        fades.reserve(SpansReserved);
    }

    // A run of play frames rendered at consecutive lane frames.
    struct Span {
        std::int64_t lane;
        std::int64_t play;
        std::int64_t frames;
        std::int64_t laneEnd() const { return lane + frames; }
    };
    // A fade of the play's own frames from `from` on, out or in.
    struct Fade {
        std::int64_t from;
        bool out;
    };

    // Null once stopped: not read again.
    AudioSource* source;
    const std::uint64_t id;
    const std::size_t capacity;
    std::vector<float> ring;
    // Play frames held in the ring, and read from the source; `done` once the source had no more.
    std::int64_t ringStart = 0;
    std::int64_t readEnd = 0;
    bool done = false;
    // The next play frame to render, and the frames heard so far.
    std::int64_t rendered = 0;
    std::int64_t heard = 0;
    // The lane frame before which it does not sound (-1: not placed yet), the silence before it when it
    // follows another, and the lane frame after its last one once rendered (-1 before).
    std::int64_t start = -1;
    std::int64_t gap = 0;
    std::int64_t end = -1;
    // Queued to follow the play before it.
    bool follows = false;
    // A play that a command started at the write point begins this far after wherever a rewind puts the
    // write point before it has rendered a frame (-1: placed for good).
    std::int64_t cutGap = -1;
    // The play frame at which a pause or a stop holds it (-1: none), and whether that is a stop.
    std::int64_t holdAt = -1;
    bool stopped = false;
    std::vector<Span> spans;
    std::vector<Fade> fades;

    float gain(std::int64_t frame, std::size_t fadeFrames) const;
    std::int64_t levelChange(std::int64_t frame, std::size_t fadeFrames, bool& ramp) const;
    // Reads from the source into the ring up to play frame `until`, as far as ready.
    void readSourceUpTo(std::int64_t until) noexcept;
    // Adds play frames from `rendered` on into `out`, for lane frames from `lane`, at most `frames`;
    // returns how many.
    std::size_t renderInto(float* out, std::size_t frames, std::int64_t lane,
                           std::size_t fadeFrames) noexcept;
    // The play frames heard once the lane is heard up to `lane`, and the span that is in.
    std::vector<Span>::const_iterator heardAt(std::int64_t lane, std::int64_t& frames) const;
    void advancePlayPoint(std::int64_t lane) noexcept;
    void rewindTo(std::int64_t lane, std::size_t fadeFrames) noexcept;
    bool finishedRendering() const { return end >= 0 || (holdAt >= 0 && rendered >= holdAt); }
    std::int64_t lastLane() const { return spans.empty() ? -1 : spans.back().laneEnd(); }
};

float LaneTimeline::Play::gain(std::int64_t frame, std::size_t fadeFrames) const {
    const auto fade =
        std::find_if(fades.rbegin(), fades.rend(), [&](const Fade& f) { return f.from <= frame; });
    if (fade == fades.rend())
        return 1.0f;
    const std::int64_t into = frame - fade->from;
    if (into >= static_cast<std::int64_t>(fadeFrames))
        return fade->out ? 0.0f : 1.0f;
    const float ramp = static_cast<float>(into) / static_cast<float>(fadeFrames);
    return fade->out ? 1.0f - ramp : ramp;
}

// The first frame after `frame` at which the level may change; `ramp` tells whether it changes on the way
// (inside a fade) or holds.
std::int64_t LaneTimeline::Play::levelChange(std::int64_t frame, std::size_t fadeFrames, bool& ramp) const {
    const auto fade =
        std::find_if(fades.rbegin(), fades.rend(), [&](const Fade& f) { return f.from <= frame; });
    ramp = fade != fades.rend() && frame - fade->from < static_cast<std::int64_t>(fadeFrames);
    std::int64_t edge = std::numeric_limits<std::int64_t>::max();
    for (const Fade& f : fades)
        for (const std::int64_t at : {f.from, f.from + static_cast<std::int64_t>(fadeFrames)})
            if (at > frame)
                edge = std::min(edge, at);
    return edge;
}

void LaneTimeline::Play::readSourceUpTo(std::int64_t until) noexcept {
    while (source != nullptr && !done && readEnd < until) {
        // Frames older than the play point make room; a stream holding more than the history loses the
        // oldest, which only a rewind that far back would need.
        const std::int64_t room = static_cast<std::int64_t>(capacity) - (readEnd - ringStart);
        if (room <= 0)
            ringStart = std::min(readEnd, std::max(ringStart + (readEnd - ringStart) / 2, heard));
        const std::int64_t free = static_cast<std::int64_t>(capacity) - (readEnd - ringStart);
        if (free <= 0)
            return;
        const auto at = static_cast<std::size_t>(readEnd % static_cast<std::int64_t>(capacity));
        const std::size_t part = std::min(
            {static_cast<std::size_t>(until - readEnd), static_cast<std::size_t>(free), capacity - at});
        const std::size_t got = source->read(&ring[at * Channels], part);
        readEnd += static_cast<std::int64_t>(got);
        if (got < part) {
            done = got == 0 && source->exhausted();
            if (got == 0)
                return;
        }
    }
}

std::size_t LaneTimeline::Play::renderInto(float* out, std::size_t frames, std::int64_t lane,
                                           std::size_t fadeFrames) noexcept {
    std::int64_t wanted = static_cast<std::int64_t>(frames);
    if (holdAt >= 0)
        wanted = std::min(wanted, std::max<std::int64_t>(holdAt - rendered, 0));
    readSourceUpTo(rendered + wanted);
    const std::int64_t first = std::max(rendered, ringStart);
    const std::size_t count = static_cast<std::size_t>(std::clamp<std::int64_t>(readEnd - first, 0, wanted));
    // In runs that neither cross the ring's end nor a fade's edge: most of a play is at full level.
    for (std::size_t i = 0; i < count;) {
        const std::int64_t frame = first + static_cast<std::int64_t>(i);
        const auto at = static_cast<std::size_t>(frame % static_cast<std::int64_t>(capacity));
        bool ramp = false;
        const std::int64_t edge = levelChange(frame, fadeFrames, ramp);
        const std::size_t run = static_cast<std::size_t>(std::min<std::int64_t>(
            {static_cast<std::int64_t>(count - i), static_cast<std::int64_t>(capacity - at), edge - frame}));
        const float* in = &ring[at * Channels];
        float* to = out + i * Channels;
        if (ramp) {
            for (std::size_t k = 0; k < run; ++k) {
                const float level = gain(frame + static_cast<std::int64_t>(k), fadeFrames);
                for (std::size_t channel = 0; channel < Channels; ++channel)
                    to[k * Channels + channel] += in[k * Channels + channel] * level;
            }
        } else if (gain(frame, fadeFrames) > 0.0f) {
            for (std::size_t k = 0; k < run * Channels; ++k)
                to[k] += in[k];
        }
        i += run;
    }
    if (count > 0) {
        if (!spans.empty() && spans.back().laneEnd() == lane &&
            spans.back().play + spans.back().frames == first)
            spans.back().frames += static_cast<std::int64_t>(count);
        else
            spans.push_back(Span{lane, first, static_cast<std::int64_t>(count)});
        rendered = first + static_cast<std::int64_t>(count);
    }
    if (done && rendered >= readEnd && !stopped)
        end = lane + static_cast<std::int64_t>(count);
    return count;
}

std::vector<LaneTimeline::Play::Span>::const_iterator
LaneTimeline::Play::heardAt(std::int64_t lane, std::int64_t& frames) const {
    frames = heard;
    auto span = spans.cbegin();
    for (; span != spans.cend() && span->lane < lane; ++span) {
        frames = span->play + std::min(span->frames, lane - span->lane);
        if (span->laneEnd() > lane)
            break;
    }
    return span;
}

void LaneTimeline::Play::advancePlayPoint(std::int64_t lane) noexcept {
    auto span = spans.begin() + (heardAt(lane, heard) - spans.cbegin());
    // The span the play point is in stays, so that a rewind knows where it stands.
    if (span != spans.begin() && (span == spans.end() || span->lane >= lane))
        --span;
    spans.erase(spans.begin(), span);
    ringStart = std::max(ringStart, std::min(heard, readEnd));
}

// A command's cut that was placed at the write point and not heard yet takes effect where the stream goes
// on: its fade moves back to the frame rendered next (the frames are in the ring, read before the command),
// and a play that it started begins there.
void LaneTimeline::Play::rewindTo(std::int64_t lane, std::size_t fadeFrames) noexcept {
    while (!spans.empty() && spans.back().lane >= lane)
        spans.pop_back();
    if (!spans.empty() && spans.back().laneEnd() > lane)
        spans.back().frames = lane - spans.back().lane;
    rendered = spans.empty() ? heard : spans.back().play + spans.back().frames;
    rendered = std::max(rendered, ringStart);
    if (end > lane)
        end = -1;
    if (cutGap >= 0 && spans.empty() && heard == 0)
        start = std::min(start, lane + cutGap);
    for (Fade& fade : fades)
        if (fade.from > rendered) {
            fade.from = rendered;
            if (holdAt >= 0)
                holdAt = std::min(holdAt, rendered + static_cast<std::int64_t>(fadeFrames));
        }
}

LaneTimeline::LaneTimeline(std::size_t historyFrames, std::size_t fadeFrames)
    : m_historyFrames(historyFrames), m_fadeFrames(std::max<std::size_t>(fadeFrames, 1)) {
    m_fading.reserve(RetiredReserved);
    m_finished.reserve(RetiredReserved);
}

LaneTimeline::~LaneTimeline() = default;

LaneTimeline::Play* LaneTimeline::find(std::uint64_t id) const {
    for (const auto* play : {&m_current, &m_queued})
        if (*play && (*play)->id == id)
            return play->get();
    for (const auto& play : m_fading)
        if (play->id == id)
            return play.get();
    return nullptr;
}

// A play cut off fades out from where it is rendered; its source is read now for the fade and never
// again. One that has sounded nothing is dropped at once.
void LaneTimeline::retire(std::unique_ptr<Play>& play) {
    if (!play)
        return;
    if (play->start < 0 || (play->spans.empty() && play->heard == 0 && play->start >= m_written)) {
        play.reset();
        return;
    }
    if (!play->stopped) {
        play->stopped = true;
        if (play->holdAt < 0 || play->holdAt > play->rendered) {
            play->fades.push_back(Play::Fade{play->rendered, true});
            play->holdAt = play->rendered + static_cast<std::int64_t>(m_fadeFrames);
        }
        play->readSourceUpTo(play->holdAt);
        play->holdAt = std::min(play->holdAt, play->readEnd);
        play->source = nullptr;
        play->end = -1;
    }
    m_fading.push_back(std::move(play));
}

// The output's thread frees nothing: a play it is done with waits here for the next command.
void LaneTimeline::bury(std::unique_ptr<Play>& play) noexcept {
    if (m_finished.size() < m_finished.capacity())
        m_finished.push_back(std::move(play));
    play.reset();
}

void LaneTimeline::play(AudioSource& source, std::uint64_t id, bool fadeIn) {
    m_finished.clear();
    m_changedFrom = std::numeric_limits<std::int64_t>::min();
    retire(m_queued);
    retire(m_current);
    m_current = std::make_unique<Play>(source, id, 2 * m_historyFrames + m_fadeFrames);
    m_current->start = m_written;
    m_current->cutGap = 0;
    if (fadeIn)
        m_current->fades.push_back(Play::Fade{0, false});
}

void LaneTimeline::place(Play& next, std::int64_t after) {
    next.start = std::max(after + next.gap, m_written);
}

bool LaneTimeline::unwritten(const Play& play) const {
    return play.spans.empty() && play.heard == 0 && play.rendered == 0 &&
           (play.start < 0 || play.start >= m_written);
}

bool LaneTimeline::queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames) {
    m_finished.clear();
    if (m_current && m_current->end >= 0 && m_queued &&
        !(unwritten(*m_queued) && m_current->end + std::max<std::int64_t>(gapFrames, 0) >= m_written))
        return false;
    auto next = std::make_unique<Play>(source, id, 2 * m_historyFrames + m_fadeFrames);
    next->gap = std::max<std::int64_t>(gapFrames, 0);
    next->follows = true;
    // Where the stream holds silence already from where the play should begin, that is a change from there.
    const auto placeAfter = [&](std::int64_t after) {
        place(*next, after);
        if (after + next->gap < m_written)
            m_changedFrom = std::min(m_changedFrom, after + next->gap);
    };
    if (!m_current) {
        if (m_lastEnd >= 0)
            placeAfter(m_lastEnd);
        else
            place(*next, m_written - next->gap);
        m_current = std::move(next);
        return true;
    }
    if (m_current->end >= 0)
        placeAfter(m_current->end);
    m_queued = std::move(next);
    return true;
}

bool LaneTimeline::move(std::uint64_t id, std::int64_t gapFrames) {
    m_finished.clear();
    const bool queued = m_queued && m_queued->id == id;
    const bool following =
        !queued && m_current && m_current->id == id && m_current->follows && m_lastEnd >= 0;
    Play* play = queued ? m_queued.get() : following ? m_current.get() : nullptr;
    if (play == nullptr || !unwritten(*play))
        return false;
    gapFrames = std::max<std::int64_t>(gapFrames, 0);
    const std::int64_t after = queued ? m_current->end : m_lastEnd;
    if (after >= 0 && after + gapFrames < m_written)
        return false;
    play->gap = gapFrames;
    if (after >= 0)
        play->start = after + gapFrames;
    return true;
}

void LaneTimeline::stop(std::uint64_t id) {
    m_finished.clear();
    if (m_queued && m_queued->id == id) {
        if (!m_queued->spans.empty())
            m_changedFrom = std::min(m_changedFrom, m_queued->start);
        retire(m_queued);
        return;
    }
    if (!m_current || m_current->id != id)
        return;
    m_changedFrom = std::numeric_limits<std::int64_t>::min();
    retire(m_current);
    if (m_queued) {
        m_current = std::move(m_queued);
        if (m_current->start < 0) {
            place(*m_current, m_written + static_cast<std::int64_t>(m_fadeFrames));
            m_current->cutGap = m_current->start - m_written;
        }
    }
}

void LaneTimeline::setPaused(std::uint64_t id, bool paused) {
    if (!m_current || m_current->id != id || m_current->end >= 0)
        return;
    Play& play = *m_current;
    m_changedFrom = std::numeric_limits<std::int64_t>::min();
    if (paused && play.holdAt < 0) {
        play.fades.push_back(Play::Fade{play.rendered, true});
        play.holdAt = play.rendered + static_cast<std::int64_t>(m_fadeFrames);
    } else if (!paused && play.holdAt >= 0) {
        play.holdAt = -1;
        play.fades.push_back(Play::Fade{play.rendered, false});
    }
}

std::int64_t LaneTimeline::framesHeard(std::uint64_t id) const {
    const Play* play = find(id);
    return play != nullptr ? play->heard : 0;
}

std::int64_t LaneTimeline::framesHeard(std::uint64_t id, std::int64_t frame) const {
    const Play* play = find(id);
    if (play == nullptr)
        return 0;
    frame = std::min(frame, m_written);
    if (frame <= m_playPoint)
        return play->heard;
    std::int64_t heard = 0;
    play->heardAt(frame, heard);
    return heard;
}

bool LaneTimeline::hasSoundAhead() const {
    if (!m_fading.empty())
        return true;
    return m_current && !(m_current->holdAt >= 0 && m_current->rendered >= m_current->holdAt);
}

bool LaneTimeline::empty() const {
    return !m_current && !m_queued && m_fading.empty();
}

std::int64_t LaneTimeline::currentEnd() const {
    return m_current ? m_current->end : -1;
}

void LaneTimeline::clear() {
    m_finished.clear();
    m_current.reset();
    m_queued.reset();
    m_fading.clear();
    m_lastEnd = -1;
}

std::size_t LaneTimeline::readyFrames(std::size_t frames) noexcept {
    auto ready = static_cast<std::int64_t>(frames);
    const auto limitBy = [&](Play& play, std::int64_t start) {
        if (play.finishedRendering() || play.done)
            return;
        const std::int64_t at = std::max<std::int64_t>(start - m_written, 0);
        if (at >= ready)
            return;
        std::int64_t wanted = ready - at;
        if (play.holdAt >= 0)
            wanted = std::min(wanted, std::max<std::int64_t>(play.holdAt - play.rendered, 0));
        play.readSourceUpTo(play.rendered + wanted);
        const std::int64_t have = play.readEnd - std::max(play.rendered, play.ringStart);
        if (have < wanted && !play.done)
            ready = at + std::max<std::int64_t>(have, 0);
    };
    if (!m_current || m_current->start < 0)
        return frames;
    limitBy(*m_current, m_current->start);
    if (m_current->end >= 0 && m_queued)
        limitBy(*m_queued,
                m_queued->start >= 0 ? m_queued->start : std::max(m_current->end + m_queued->gap, m_written));
    return static_cast<std::size_t>(ready);
}

// A play keeps no more than the history of what it read, so a longer request is rendered in parts.
bool LaneTimeline::render(float* out, std::size_t frames) noexcept {
    bool sounded = false;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t part = std::min(frames - done, m_historyFrames);
        sounded |= renderPart(out + done * Channels, part);
        done += part;
    }
    return sounded;
}

bool LaneTimeline::renderPart(float* out, std::size_t frames) noexcept {
    std::memset(out, 0, frames * Channels * sizeof(float));
    bool sounded = false;
    const auto renderFrom = [&](Play& play) {
        if (play.start < 0 || play.finishedRendering())
            return;
        const std::int64_t at = std::max<std::int64_t>(play.start - m_written, 0);
        if (at >= static_cast<std::int64_t>(frames))
            return;
        sounded |= play.renderInto(out + at * Channels, frames - static_cast<std::size_t>(at), m_written + at,
                                   m_fadeFrames) > 0;
    };
    if (m_current) {
        renderFrom(*m_current);
        if (m_current->end >= 0 && m_queued) {
            if (m_queued->start < 0)
                place(*m_queued, m_current->end);
            renderFrom(*m_queued);
        }
    }
    for (const auto& play : m_fading)
        renderFrom(*play);
    m_written += static_cast<std::int64_t>(frames);
    return sounded;
}

void LaneTimeline::advancePlayPoint(std::int64_t frame, AudioLane::Listener& listener) noexcept {
    frame = std::min(frame, m_written);
    if (frame <= m_playPoint)
        return;
    m_playPoint = frame;
    for (auto* play : {&m_current, &m_queued})
        if (*play)
            (*play)->advancePlayPoint(frame);
    for (const auto& play : m_fading)
        play->advancePlayPoint(frame);
    for (auto& play : m_fading)
        if (play->finishedRendering() && play->lastLane() <= frame)
            bury(play);
    std::erase(m_fading, nullptr);
    while (m_current && m_current->end >= 0 && m_current->end <= frame) {
        m_lastEnd = m_current->end;
        listener.playEnded(m_current->id);
        bury(m_current);
        m_current = std::move(m_queued);
        if (m_current && m_current->start < 0)
            place(*m_current, m_lastEnd);
    }
}

void LaneTimeline::rewind(std::int64_t frame) noexcept {
    frame = std::clamp(frame, m_playPoint, m_written);
    for (auto* play : {&m_current, &m_queued})
        if (*play)
            (*play)->rewindTo(frame, m_fadeFrames);
    // A play cut off before any of it was heard fades out nowhere: rendered again, it would sound.
    for (auto& play : m_fading) {
        play->rewindTo(frame, m_fadeFrames);
        if (play->spans.empty() && play->heard == 0)
            bury(play);
    }
    std::erase(m_fading, nullptr);
    m_written = frame;
    // A queued play placed after a frame that is to be rendered again is placed again: after its
    // predecessor's end where that is still rendered, else when the end comes.
    if (m_queued && m_current && m_queued->spans.empty() && m_queued->heard == 0) {
        if (m_current->end >= 0)
            place(*m_queued, m_current->end);
        else
            m_queued->start = -1;
    }
    if (m_current && m_current->follows && m_lastEnd >= 0 && m_current->spans.empty() &&
        m_current->heard == 0)
        place(*m_current, m_lastEnd);
    m_changedFrom = std::numeric_limits<std::int64_t>::max();
}
