/*
 * Renders a lane's plays onto one running count of stream frames, in which m_written is the next
 * frame to render and m_playPoint the frame up to which the stream has been heard. Commands change
 * the current, the queued and the fading plays; render() mixes them from m_written on, and
 * advancePlayPoint() reports ends and lets the queued play take over. rewind() takes m_written
 * back, never behind the play point, so that frames not yet heard can be rendered anew.
 * m_changedFrom keeps the earliest frame that commands have altered. In a play, a negative start
 * means not placed yet, a negative end not known yet, and a negative holdAt no pause.
 */
#include "media/timeline/lane_timeline.h"

#include "media/timeline/lane_timeline_play.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t Channels = AudioSource::OutputChannels;
constexpr std::size_t RetiredReserved = 16;

} // namespace

LaneTimeline::LaneTimeline(std::size_t historyFrames, std::size_t fadeFrames)
    : m_historyFrames(historyFrames), m_fadeFrames(std::max<std::size_t>(fadeFrames, 1)) {
    // Reserved here so that bury() can store plays without allocating.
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
    // Nothing of such a play is in the stream, so there is nothing to fade.
    if (play->start < 0 || (play->spans.empty() && play->heard == 0 && play->start >= m_written)) {
        play.reset();
        return;
    }
    if (!play->stopped) {
        play->stopped = true;
        // A play already silent at its hold needs no second fade; one still fading into a pause
        // gets a new fade from here. With 1000 frames rendered and a fade of 240, the hold is at
        // 1240.
        if (play->holdAt < 0 || play->holdAt > play->rendered) {
            play->fades.push_back(Play::Fade{play->rendered, true});
            play->holdAt = play->rendered + static_cast<std::int64_t>(m_fadeFrames);
        }
        play->readSourceUpTo(play->holdAt);
        // A source that had fewer frames ready than the fade needs shortens it; otherwise the play
        // would wait for frames that never come.
        play->holdAt = std::min(play->holdAt, play->readEnd);
        // The caller may destroy the source once the command returns, so the rest of the fade
        // comes from what was just read.
        play->source = nullptr;
        play->end = -1;
    }
    m_fading.push_back(std::move(play));
}

// The output's thread frees nothing: a play it is done with waits here for the next command.
void LaneTimeline::bury(std::unique_ptr<Play>& play) noexcept {
    // Pushing within the capacity never allocates. When the list is full, the reset below destroys
    // the play here; after a push it does nothing.
    if (m_finished.size() < m_finished.capacity())
        m_finished.push_back(std::move(play));
    play.reset();
}

void LaneTimeline::play(AudioSource& source, std::uint64_t id, bool fadeIn) {
    m_finished.clear();
    // The lowest value marks all that is not yet heard as changed.
    m_changedFrom = std::numeric_limits<std::int64_t>::min();
    retire(m_queued);
    retire(m_current);
    m_current = std::make_unique<Play>(source, id, 2 * m_historyFrames + m_fadeFrames);
    // The new play begins on the frame where the old one's fade starts, so the two overlap.
    m_current->start = m_written;
    m_current->cutGap = 0;
    if (fadeIn)
        m_current->fades.push_back(Play::Fade{0, false});
}

void LaneTimeline::place(Play& next, std::int64_t after) {
    // Never before m_written: with an end at 5000 and a gap of 1000 the start is 6000, but 7000 if
    // the stream is rendered that far. The silence grows and no frame of the play is skipped.
    next.start = std::max(after + next.gap, m_written);
}

bool LaneTimeline::unwritten(const Play& play) const {
    // The start counts too: a play whose source was late has rendered nothing, yet the stream may
    // already hold silence where it should begin.
    return play.spans.empty() && play.heard == 0 && play.rendered == 0 &&
           (play.start < 0 || play.start >= m_written);
}

bool LaneTimeline::queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames) {
    m_finished.clear();
    // While the current play's end is unknown, renderPart() leaves the queued one alone, so it can
    // be replaced freely. With the end at 5000 and a gap of 1000, a replacement is taken up to
    // m_written 6000 and refused beyond.
    if (m_current && m_current->end >= 0 && m_queued &&
        !(unwritten(*m_queued) && m_current->end + std::max<std::int64_t>(gapFrames, 0) >= m_written))
        return false;
    auto next = std::make_unique<Play>(source, id, 2 * m_historyFrames + m_fadeFrames);
    next->gap = std::max<std::int64_t>(gapFrames, 0);
    next->follows = true;
    // Where the stream holds silence already from where the play should begin, that is a change from there.
    const auto placeAfter = [&](std::int64_t after) {
        // For an end at 5000, a gap of 200 and m_written 6000, the play is put at 6000 and
        // m_changedFrom falls to 5200; a rewind() to there places it at 5200.
        place(*next, after);
        if (after + next->gap < m_written)
            m_changedFrom = std::min(m_changedFrom, after + next->gap);
    };
    if (!m_current) {
        // The gap still counts from the last play's end if there was one. Without one, subtracting
        // the gap cancels the one place() adds, and the play starts at m_written.
        if (m_lastEnd >= 0)
            placeAfter(m_lastEnd);
        else
            place(*next, m_written - next->gap);
        m_current = std::move(next);
        return true;
    }
    // With the end unknown the play stays unplaced until renderPart() finds that end.
    if (m_current->end >= 0)
        placeAfter(m_current->end);
    m_queued = std::move(next);
    return true;
}

bool LaneTimeline::move(std::uint64_t id, std::int64_t gapFrames) {
    m_finished.clear();
    const bool queued = m_queued && m_queued->id == id;
    // A queued play that has taken over has no predecessor left to ask; m_lastEnd stands in for
    // its end.
    const bool following =
        !queued && m_current && m_current->id == id && m_current->follows && m_lastEnd >= 0;
    Play* play = queued ? m_queued.get() : following ? m_current.get() : nullptr;
    if (play == nullptr || !unwritten(*play))
        return false;
    gapFrames = std::max<std::int64_t>(gapFrames, 0);
    // A queued play exists only beside a current one, so m_current is not null here.
    const std::int64_t after = queued ? m_current->end : m_lastEnd;
    if (after >= 0 && after + gapFrames < m_written)
        return false;
    play->gap = gapFrames;
    // Without a known end only the gap is kept, for place() to use later.
    if (after >= 0)
        play->start = after + gapFrames;
    return true;
}

void LaneTimeline::stop(std::uint64_t id) {
    m_finished.clear();
    if (m_queued && m_queued->id == id) {
        // Only a queued play with rendered frames alters what the stream holds.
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
        // A play already placed keeps its start. Otherwise the gap counts from the end of the
        // fade: at m_written 5000, with a fade of 240 and a gap of 1000, it starts at 6240 and
        // cutGap is 1240.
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
    // Repeating a pause or a resume changes nothing, so the hold does not creep on. The position
    // rests at holdAt, one fade after the frames rendered so far.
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
    // Looks ahead of the play point without moving it, but not past what is rendered.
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
    // A current play that has reached its hold gives only silence, and the queued one waits behind
    // it.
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
    // Without a last end, the next queue() starts at once instead of counting a gap from lost
    // sound.
    m_lastEnd = -1;
    // The device held what was written beyond the play point; it is gone, and the next one holds nothing.
    m_playPoint = m_written;
}

std::size_t LaneTimeline::readyFrames(std::size_t frames) noexcept {
    // Reads the sources ahead without rendering, to find how many frames can be rendered before
    // one runs short. For 1000 frames and a play that starts 200 ahead with 300 frames ready, the
    // answer is 500.
    auto ready = static_cast<std::int64_t>(frames);
    const auto limitBy = [&](Play& play, std::int64_t start) {
        if (play.finishedRendering() || play.done)
            return;
        const std::int64_t at = std::max<std::int64_t>(start - m_written, 0);
        if (at >= ready)
            return;
        std::int64_t wanted = ready - at;
        // Frames past a hold are silent and need nothing from the source.
        if (play.holdAt >= 0)
            wanted = std::min(wanted, std::max<std::int64_t>(play.holdAt - play.rendered, 0));
        play.readSourceUpTo(play.rendered + wanted);
        const std::int64_t have = play.readEnd - std::max(play.rendered, play.ringStart);
        // A shortage counts only while the source may still deliver; at its end, silence is right.
        if (have < wanted && !play.done)
            ready = at + std::max<std::int64_t>(have, 0);
    };
    if (!m_current || m_current->start < 0)
        return frames;
    limitBy(*m_current, m_current->start);
    // The queued play sounds within these frames too where the current one's last frame is among them (a
    // pause that holds before it holds the queued play too).
    const Play& current = *m_current;
    std::int64_t end = current.end;
    // The source has ended but its last frames are not rendered, so the end is foretold: at
    // m_written 5000 with 300 frames left it is 5300.
    if (end < 0 && current.done && (current.holdAt < 0 || current.holdAt >= current.readEnd))
        end = std::max(current.start, m_written) + current.readEnd -
              std::max(current.rendered, current.ringStart);
    if (end >= 0 && m_queued)
        limitBy(*m_queued, m_queued->start >= 0 ? m_queued->start : std::max(end + m_queued->gap, m_written));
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
    // Plays are mixed into the buffer, so it has to start silent.
    std::memset(out, 0, frames * Channels * sizeof(float));
    bool sounded = false;
    const auto renderFrom = [&](Play& play) {
        if (play.start < 0 || play.finishedRendering())
            return;
        // With m_written 5000 and a start at 5200, a part of 480 frames begins with 200 silent
        // ones and the play fills 280.
        const std::int64_t at = std::max<std::int64_t>(play.start - m_written, 0);
        if (at >= static_cast<std::int64_t>(frames))
            return;
        sounded |= play.renderInto(out + at * Channels, frames - static_cast<std::size_t>(at), m_written + at,
                                   m_fadeFrames) > 0;
    };
    if (m_current) {
        // The current play goes first: its end may turn up in this very part, and the queued one
        // can then follow within it.
        renderFrom(*m_current);
        if (m_current->end >= 0 && m_queued) {
            if (m_queued->start < 0)
                place(*m_queued, m_current->end);
            renderFrom(*m_queued);
        }
    }
    for (const auto& play : m_fading)
        renderFrom(*play);
    // Moved on last, since the offsets above are counted from the old value.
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
    // A faded play is kept until its last frame is heard, because a rewind() may need to render it
    // again.
    for (auto& play : m_fading)
        if (play->finishedRendering() && play->lastLane() <= frame)
            bury(play);
    std::erase(m_fading, nullptr);
    // A loop, because a short queued play may have ended within the same step.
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
    // What has been heard cannot be taken back, and what was never rendered cannot be skipped.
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
    // Has to precede the placing below, where place() takes m_written as its lower bound.
    m_written = frame;
    // A queued play placed after a frame that is to be rendered again is placed again: after its
    // predecessor's end where that is still rendered, else when the end comes.
    if (m_queued && m_current && m_queued->spans.empty() && m_queued->heard == 0) {
        if (m_current->end >= 0)
            place(*m_queued, m_current->end);
        else
            m_queued->start = -1;
    }
    // A play that took over but has not sounded moves back towards its proper gap after the last
    // end.
    if (m_current && m_current->follows && m_lastEnd >= 0 && m_current->spans.empty() &&
        m_current->heard == 0)
        place(*m_current, m_lastEnd);
    // The highest value means that no change is pending.
    m_changedFrom = std::numeric_limits<std::int64_t>::max();
}
