// What the pulse lane plays: the commands on its timeline, the cuts that make them heard at once, and the
// writes that fill the stream from the timeline.
#include "media/pulse/pulse_lane.h"
#include "media/pulse/pulse_lane_shared.h"

#include <algorithm>
#include <pulse/stream.h>
#include <utility>

namespace {

using namespace pulse_lane;

// What the stream may hold beyond the play point: its buffer, and as much again written after a cut before
// the server's request for it is counted.
constexpr std::size_t HistoryFrames = 2 * MostBufferFrames + 8192;
constexpr std::size_t FadeFrames = 256;
// A source behind is waited for while the server holds more than this; then silence keeps the stream going.
constexpr int DryMs = 100;
// A cut waits, before the server's buffer is dropped, until the sound that follows it has this much decoded
// (more than the dry level, so that it is not padded with silence at once). Its commands are given a moment
// to come together (a seek is a stop and a play). A stream that plays waits as long as it holds sound; one
// that is silent (corked) for this long at most, then a source that hangs is heard as silence.
constexpr int CutReadyMs = 250;
// How far ahead of the read point a change must begin to be written over where it begins: more than the
// server may read between its last timing and the write.
constexpr int AheadOfReadMs = 100;
constexpr auto CutSettle = std::chrono::milliseconds(3);
// The longest a hold keeps a cut back: a stop is heard this much later at most while the event thread is
// busy before the play that follows it.
constexpr auto MostCutHold = std::chrono::milliseconds(50);
constexpr auto CutPoll = std::chrono::milliseconds(5);
constexpr auto SilentCutWait = std::chrono::milliseconds(200);

} // namespace

PulseLane::PulseLane(PulseLaneHost& output, std::string name, std::string applicationId, Listener& listener)
    : m_output(output), m_name(std::move(name)), m_applicationId(std::move(applicationId)),
      m_listener(listener), m_timeline(HistoryFrames, FadeFrames) {
    m_output.attach(*this);
}

PulseLane::~PulseLane() {
    const PulseLaneHost::Lock lock(m_output);
    closeStream();
    m_output.detach(*this);
}

int PulseLane::rateFor(int fileRate, bool queued) const {
    const PulseLaneHost::Lock lock(m_output);
    m_nextRate = queued && m_rate != 0 ? m_rate : fileRate;
    return m_nextRate;
}

void PulseLane::play(AudioSource& source, std::uint64_t id, bool fadeIn) {
    const PulseLaneHost::Lock lock(m_output);
    // A loss not told yet was about the plays this one cuts.
    m_lossPending = false;
    if (m_output.lost() || (m_stream != nullptr && m_rate != m_nextRate))
        closeStream();
    want(m_nextRate);
    m_timeline.play(source, id, fadeIn);
    cutSoon();
}

bool PulseLane::queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames) {
    const PulseLaneHost::Lock lock(m_output);
    if (m_output.lost())
        closeStream();
    want(m_rate != 0 ? m_rate : m_nextRate);
    const std::int64_t changedBefore = m_timeline.changedFrom();
    const bool placed = m_timeline.queue(source, id, gapFrames);
    m_quietFrom = -1;
    m_quietHeard = false;
    // With nothing playing the queued play starts at once, as a play does. A stream is never uncorked here
    // before its sound is written: the server would play on from nothing and drop the first frames. A play
    // whose place the stream holds silence for already (a cue taken back late) is written over it; one that
    // changes nothing written leaves a cut that is waiting as it is, not held back for a new timing.
    if ((m_timeline.hasSoundAhead() && m_corked) || m_timeline.changedFrom() < changedBefore)
        cutSoon();
    return placed;
}

bool PulseLane::move(std::uint64_t id, std::int64_t gapFrames) {
    const PulseLaneHost::Lock lock(m_output);
    return m_timeline.move(id, gapFrames);
}

void PulseLane::stop(std::uint64_t id) {
    const PulseLaneHost::Lock lock(m_output);
    m_timeline.stop(id);
    if (streamReady() && !m_output.lost())
        cutSoon();
}

void PulseLane::setPaused(std::uint64_t id, bool paused) {
    const PulseLaneHost::Lock lock(m_output);
    if (!paused) {
        if (m_output.lost())
            closeStream();
        want(m_rate != 0 ? m_rate : m_lastRate != 0 ? m_lastRate : m_nextRate);
    }
    m_timeline.setPaused(id, paused);
    if ((streamReady() && !m_output.lost()) || !paused)
        cutSoon();
}

void PulseLane::holdCuts() {
    const PulseLaneHost::Lock lock(m_output);
    if (!std::exchange(m_cutsHeld, true))
        m_heldSince = Clock::now();
}

void PulseLane::releaseCuts() {
    const PulseLaneHost::Lock lock(m_output);
    m_cutsHeld = false;
    if (m_cutPending)
        m_output.tickSoon();
}

void PulseLane::beginChange() {
    m_change.emplace(m_output);
}

void PulseLane::endChange() {
    m_change.reset();
}

// Where the stream stands now, not at the last tick.
std::int64_t PulseLane::framesHeard(std::uint64_t id) const {
    const PulseLaneHost::Lock lock(m_output);
    const std::int64_t point = streamReady() && !m_output.lost() ? playPoint() : -1;
    return point < 0 ? m_timeline.framesHeard(id) : m_timeline.framesHeard(id, point);
}

// The commands are on the timeline at its write point; the server plays on what it holds until the sound that
// follows them is ready (see cutWhenReady()).
void PulseLane::cutSoon() {
    const Clock::time_point now = Clock::now();
    if (!m_cutPending)
        m_cutSince = now;
    m_cutPending = true;
    m_cutTimed = false;
    m_lastCommand = now;
    m_quietFrom = -1;
    m_quietHeard = false;
    m_output.tickIn(CutSettle);
}

// Main loop thread: the cut once the sound after it has been decoded, or once waiting longer would be heard.
// The stream goes on playing meanwhile, so a slow decoder costs time before the cut and no silence after it.
void PulseLane::cutWhenReady(Clock::time_point now) {
    if (!streamReady() || m_output.lost() || now - m_lastCommand < CutSettle ||
        (m_cutsHeld && now - m_heldSince < MostCutHold))
        return;
    const auto need = static_cast<std::size_t>(m_rate) * CutReadyMs / 1000;
    const std::int64_t point = playPoint();
    const bool ready = m_timeline.readyFrames(need) == need;
    const std::int64_t held = m_timeline.written() - point;
    const bool overdue = m_corked ? now - m_cutSince > SilentCutWait
                                  : held <= static_cast<std::int64_t>(m_rate) * DryMs / 1000;
    if (!ready && !overdue)
        return;
    // The cut lands at the read point, so it is taken from an answer of the server's just before.
    if (!std::exchange(m_cutTimed, false)) {
        if (m_cutAsk == nullptr)
            m_cutAsk = pa_stream_update_timing_info(m_stream, &PulseLane::timedForCut, this);
        if (m_cutAsk != nullptr)
            return;
    }
    m_cutPending = false;
    cut();
    resound();
}

void PulseLane::timedForCut(pa_stream*, int, void* self) {
    auto& lane = *static_cast<PulseLane*>(self);
    pa_operation_unref(lane.m_cutAsk);
    lane.m_cutAsk = nullptr;
    timingAnswered(nullptr, self);
    if (!lane.m_cutPending)
        return;
    lane.m_cutTimed = true;
    lane.cutWhenReady(Clock::now());
}

// The cut's sound goes over what the stream holds, from the server's read point on, in one write, and
// nothing is corked: pipewire-pulse corks and uncorks at its graph cycles, so that a cut by cork may leave
// a cycle of silence, and a PulseAudio sink that rewinds takes back what it mixed ahead either way.
// PulseAudio, which does a client's requests in their order, first drops what the stream held beyond that
// write; pipewire-pulse holds nothing beyond a write, and may drop a write that follows its flush. Its read
// index may lag the play point (it takes two cycles at once when a stream starts, and tells no sink
// latency), so there the write goes to the stream's own place of the cut, and what the stream held before
// it, which the play point counts as heard, still plays; late in a cycle that place is a step further (see
// cutPoint()). The timeline's rewind moves the commands' cut to that point, so that what the sink took
// before it is heard once and the fade follows it.
//
// A change that begins well ahead of the read point (the next song taken back) leaves what comes before it
// as it is: on pipewire-pulse, which holds nothing beyond a write, it is written over from its first frame,
// counted back from the stream's write index, so the song before it plays on untouched wherever the server
// reads now.
void PulseLane::cut() {
    const std::int64_t point = cutPoint();
    const std::int64_t changed = m_timeline.changedFrom();
    if (!m_flushesInOrder && changed > point + static_cast<std::int64_t>(m_rate) * AheadOfReadMs / 1000 &&
        changed < m_timeline.written()) {
        m_rewriteFrames = m_timeline.written() - changed;
        m_timeline.rewind(changed);
        return;
    }
    m_cutPoint = playPoint();
    m_cutIndex = m_flushesInOrder ? -1 : indexBeyondRead(point);
    m_timingStale = true;
    dropTimingAsk();
    if (m_flushesInOrder)
        forget(pa_stream_flush(m_stream, nullptr, nullptr));
    m_writeAtRead = true;
    m_timeline.rewind(point);
}

// After a command: the buffer filled again as deep as it was before the cut, and the stream sounding once
// the new sound has begun.
void PulseLane::resound() {
    m_quietFrom = -1;
    m_quietHeard = false;
    if (!streamReady() || m_output.lost() || m_cutPending)
        return;
    const std::int64_t depth = m_timeline.written() - m_timeline.playPoint();
    const auto refill = static_cast<std::size_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(bufferFrames(m_rate)) - depth, 0,
                                 static_cast<std::int64_t>(bufferFrames(m_rate))));
    writeToStream(refill * FrameBytes);
    cork(false);
}

// Only what the sources have ready is written: a source decoding behind (the program was held, the disk or
// the decoder is slow) is waited for instead of heard as a gap, until the server holds less than the dry
// level; silence then keeps the stream going up to that level, and the source's sound follows it.
void PulseLane::writeToStream(std::size_t bytes) {
    if (m_cutPending)
        return;
    m_behind = false;
    std::int64_t held = m_timeline.written() - playPoint();
    const auto dry = static_cast<std::int64_t>(m_rate) * DryMs / 1000;
    while (bytes >= FrameBytes) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(m_stream, &data, &size) < 0 || data == nullptr)
            return;
        size = std::min(size, bytes) / FrameBytes * FrameBytes;
        if (size == 0) {
            pa_stream_cancel_write(m_stream);
            return;
        }
        std::size_t frames = size / FrameBytes;
        const std::size_t ready = m_timeline.readyFrames(frames);
        if (ready < frames) {
            m_behind = true;
            frames = std::max<std::size_t>(ready, std::clamp<std::int64_t>(dry - held, 0, frames));
        }
        if (frames > 0) {
            const std::int64_t from = m_timeline.written();
            if (m_timeline.render(static_cast<float*>(data), frames))
                m_quietFrom = -1;
            else if (m_quietFrom < 0)
                m_quietFrom = from;
        }
        if (frames == 0) {
            pa_stream_cancel_write(m_stream);
            return;
        }
        const auto back = static_cast<std::int64_t>(FrameBytes) * std::exchange(m_rewriteFrames, 0);
        const bool atCut = std::exchange(m_writeAtRead, false);
        if (atCut && m_cutIndex >= 0)
            pa_stream_write(m_stream, data, frames * FrameBytes, nullptr, m_cutIndex, PA_SEEK_ABSOLUTE);
        else
            pa_stream_write(m_stream, data, frames * FrameBytes, nullptr, -back,
                            atCut ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE);
        if (atCut) {
            // Where the stream now stands is known once the server has answered for the write.
            m_timingAsk = pa_stream_update_timing_info(m_stream, &PulseLane::timingAfterCut, this);
            m_timingStale = m_timingAsk != nullptr;
        }
        held += static_cast<std::int64_t>(frames);
        if (frames * FrameBytes < size)
            return;
        bytes -= size;
    }
}

// The stream's first request comes right after it is ready: the lane fills it, then starts to sound.
void PulseLane::writable(pa_stream*, std::size_t bytes, void* self) {
    auto& lane = *static_cast<PulseLane*>(self);
    if (lane.m_output.lost())
        return;
    lane.m_lastAnswer = Clock::now();
    lane.writeToStream(bytes);
    if (lane.m_timeline.hasSoundAhead() && !lane.m_cutPending)
        lane.cork(false);
}

Clock::duration PulseLane::soundTick(Clock::time_point now, Clock::duration seldom) {
    if (m_cutPending)
        cutWhenReady(now);
    // A source that was behind: what it has decoded since.
    if (m_behind)
        writeToStream(pa_stream_writable_size(m_stream));
    m_timeline.advancePlayPoint(playPoint(), m_listener);
    const bool sounding = m_timeline.hasSoundAhead();
    const bool empty = m_timeline.empty();
    const std::int64_t heard = m_timeline.playPoint();
    const std::int64_t end = m_timeline.currentEnd();
    // The next moment something is to be heard: a play's end, a pause's silence.
    const auto untilHeard = [&](std::int64_t frame) -> Clock::duration {
        const auto wait = std::chrono::microseconds((frame - heard) * 1'000'000 / m_rate) + EndSlack;
        return std::clamp<Clock::duration>(wait, EndSlack, seldom);
    };
    if (m_cutPending)
        return CutPoll;
    if (m_behind)
        return OftenTick;
    if (sounding || m_quietFrom < 0 || heard < m_quietFrom) {
        m_quietHeard = false;
        if (end >= 0)
            return untilHeard(end);
        return m_quietFrom >= 0 ? untilHeard(m_quietFrom) : seldom;
    }
    return quietTick(now, seldom, empty);
}
