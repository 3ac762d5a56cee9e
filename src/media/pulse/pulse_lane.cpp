#include "media/pulse/pulse_lane.h"

#include "media/timeline/audio_source.h"
#include "media/timeline/pause_limit.h"
#include "toolkit/failure.h"

#include <algorithm>
#include <cstring>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>
#include <utility>

namespace {

using Clock = PulseLaneHost::Clock;
constexpr std::size_t FrameBytes = AudioSource::OutputChannels * sizeof(float);
// The server's buffer: a second, at most 48000 frames (0.5 s at 96 kHz, 0.25 s at 192 kHz); requests of a
// quarter, so that the program wakes seldom.
constexpr std::size_t MostBufferFrames = 48000;
std::size_t bufferFrames(int rate) {
    return std::min<std::size_t>(rate, MostBufferFrames);
}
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
constexpr auto CutSettle = std::chrono::milliseconds(3);
constexpr auto CutPoll = std::chrono::milliseconds(5);
constexpr auto SilentCutWait = std::chrono::milliseconds(200);
// A stream is ready within milliseconds. A playing stream hears from the server at each request; one that
// heard nothing for a little longer asks for the timing, which the server answers within milliseconds, and
// gives the server up when the answer has not come within the host's SilenceLimit: a stall that the buffer
// covers is waited out, a hung server is told lost within two seconds of its last word. The timing is asked
// for at least every second anyway, so that the play point follows the sink's own clock.
constexpr auto AskAfter = std::chrono::milliseconds(300);
constexpr auto TimingAge = std::chrono::milliseconds(1000);
// A limit found passed is looked at again this soon, once the loop has read what the server sent.
constexpr auto DoubtTick = std::chrono::milliseconds(10);
// A stream just uncorked starts playing within a cycle of the server's.
constexpr auto SettleLimit = std::chrono::milliseconds(500);
// Ticks: while a stream connects or a sound starts; a few milliseconds after a frame is due to be heard;
// otherwise when the server is next to be asked or given up.
constexpr auto OftenTick = std::chrono::milliseconds(20);
constexpr auto EndSlack = std::chrono::milliseconds(5);
constexpr auto SeldomTick = std::chrono::milliseconds(500);
constexpr auto IdleClose = std::chrono::milliseconds(LongestPauseMs + 500);

void forget(pa_operation* operation) {
    if (operation != nullptr)
        pa_operation_unref(operation);
}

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
    {
        // A loss not told yet was about the plays this one cuts.
        m_lossPending = false;
    }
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
    bool placed = false;
    bool sounding = false;
    placed = m_timeline.queue(source, id, gapFrames);
    sounding = m_timeline.hasSoundAhead();
    m_quietFrom = -1;
    m_quietHeard = false;
    // With nothing playing the queued play starts at once, as a play does. A stream is never uncorked here
    // before its sound is written: the server would play on from nothing and drop the first frames.
    if (sounding && m_corked)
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

// Where the stream stands now, not at the last tick.
std::int64_t PulseLane::framesHeard(std::uint64_t id) const {
    const PulseLaneHost::Lock lock(m_output);
    const std::int64_t point = streamReady() && !m_output.lost() ? playPoint() : -1;
    return point < 0 ? m_timeline.framesHeard(id) : m_timeline.framesHeard(id, point);
}

bool PulseLane::takeLoss(std::string& reason) {
    if (!m_lossPending)
        return false;
    m_lossPending = false;
    reason = std::move(m_lossReason);
    return true;
}

// A stream at `rate`, connecting the output first where needed.
void PulseLane::want(int rate) {
    m_output.connect();
    m_rate = rate;
    if (m_stream == nullptr && m_output.ready())
        if (const std::string refused = openStream(); !refused.empty())
            throw MediaFailure("The sound output cannot be opened (" + refused + ")");
    m_output.tickSoon();
}

void PulseLane::contextReady() {
    if (m_rate != 0 && m_stream == nullptr)
        if (const std::string refused = openStream(); !refused.empty())
            fail(refused);
}

bool PulseLane::streamReady() const {
    return m_stream != nullptr && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

std::string PulseLane::openStream() {
    pa_context* context = m_output.connect();
    // The reason, taken before the stream goes (which sets one of its own).
    const auto refused = [&] {
        std::string reason = pa_strerror(pa_context_errno(context));
        release();
        m_rate = 0;
        return reason;
    };
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, m_name.c_str());
    // Both servers remember a stream's output and volume by its role first, then by its application id: no
    // role, which the two players (and every other music player) would share, and an id of each lane's own.
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, m_applicationId.c_str());
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(m_rate),
                                AudioSource::OutputChannels};
    m_stream = pa_stream_new_with_proplist(context, m_name.c_str(), &format, nullptr, props);
    pa_proplist_free(props);
    m_streamStarted = Clock::now();
    m_lastRate = m_rate;
    if (m_stream == nullptr)
        return refused();
    pa_stream_set_state_callback(m_stream, &PulseLane::streamChanged, this);
    pa_stream_set_write_callback(m_stream, &PulseLane::writable, this);
    pa_stream_set_latency_update_callback(m_stream, &PulseLane::timingAnswered, this);
    const auto frameBytes = [](std::size_t frames) {
        return static_cast<std::uint32_t>(frames * FrameBytes);
    };
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = frameBytes(bufferFrames(m_rate));
    attributes.prebuf = 0;
    attributes.minreq = frameBytes(bufferFrames(m_rate) / 4);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    m_corked = true;
    m_serverAsk = pa_context_get_server_info(m_output.connect(), &PulseLane::serverAnswered, this);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED);
    if (pa_stream_connect_playback(m_stream, nullptr, &attributes, flags, nullptr, nullptr) < 0)
        return refused();
    return {};
}

// What the stream held beyond the play point is dropped with it: the timeline goes back there.
void PulseLane::closeStream() {
    if (m_stream == nullptr)
        return;
    if (streamReady()) {
        const std::int64_t point = playPoint();
        m_timeline.rewind(point);
    }
    release();
}

void PulseLane::release() {
    if (m_stream == nullptr)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(m_stream, nullptr, nullptr);
    dropTimingAsk();
    m_timingStale = false;
    // A lane that goes, or opens another stream, is not told this one's answers.
    for (pa_operation** ask : {&m_serverAsk, &m_cutAsk, &m_ask})
        if (*ask != nullptr) {
            pa_operation_cancel(*ask);
            pa_operation_unref(*ask);
            *ask = nullptr;
        }
    m_cutTimed = false;
    m_writeAtRead = false;
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_quietFrom = -1;
    m_quietHeard = false;
}

void PulseLane::lose(const std::string& reason) {
    if (!m_timeline.empty()) {
        m_lossPending = true;
        m_lossReason = "The sound output was lost (" + reason + ")";
    }
    m_timeline.clear();
    m_rate = 0;
    m_cutPending = false;
}

// This lane's stream failed, or cannot be had, while the output's context goes on: the other lanes play on.
void PulseLane::fail(const std::string& reason) {
    lose(reason);
    release();
    m_output.tellLossSoon();
}

// The server's last timing, moved on by the time since it while the stream plays: libpulse's own
// interpolation needs answers many times a second to follow the stream, this needs one now and then.
std::int64_t PulseLane::playPoint() const {
    pa_usec_t latency = 0;
    int negative = 0;
    // From a cut until the server has answered for its write, the stream's latency is not known (a write at
    // the read point voids libpulse's count): for those few milliseconds it stands where the cut found it.
    if (m_timingStale)
        return std::max(m_timeline.playPoint(), m_cutPoint);
    if (pa_stream_get_latency(m_stream, &latency, &negative) < 0)
        return m_timeline.playPoint();
    std::int64_t held = negative != 0 ? 0 : static_cast<std::int64_t>(latency * m_rate / PA_USEC_PER_SEC);
    const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
    if (!m_corked && m_playingAnswers > 0 && timing != nullptr && timing->playing != 0)
        held -= static_cast<std::int64_t>(pa_timeval_age(&timing->timestamp) * m_rate / PA_USEC_PER_SEC);
    const std::int64_t point = m_timeline.written() - std::max<std::int64_t>(held, 0);
    return std::max({m_timeline.playPoint(), point, m_corked ? m_corkPoint : 0});
}

// The lane frame at the server's read point as its last timing told it: the sink has taken every frame
// before it, played or only mixed (a sink that cannot rewind plays those anyway), and a write at the read
// point lands there. Sinks take their frames a cycle at a time, so the point is not moved on between answers.
// The play point where the timing does not tell.
std::int64_t PulseLane::readPoint() const {
    const std::int64_t heard = playPoint();
    const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
    if (m_timingStale || timing == nullptr || timing->write_index_corrupt != 0 ||
        timing->read_index_corrupt != 0)
        return heard;
    const std::int64_t queued =
        (timing->write_index - timing->read_index) / static_cast<std::int64_t>(FrameBytes);
    return std::clamp(m_timeline.written() - std::max<std::int64_t>(queued, 0), heard, m_timeline.written());
}

void PulseLane::cork(bool corked) {
    if (m_corked == corked)
        return;
    if (corked)
        m_corkPoint = playPoint();
    m_corked = corked;
    forget(pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr));
    // The play point moves on between the server's answers once one has found the stream playing: asked
    // for until one has.
    if (!corked) {
        m_playingAnswers = 0;
        m_uncorkedAt = Clock::now();
        m_output.tickSoon();
    }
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
    if (!streamReady() || m_output.lost() || now - m_lastCommand < CutSettle)
        return;
    const auto need = static_cast<std::size_t>(m_rate) * CutReadyMs / 1000;
    const std::int64_t point = playPoint();
    bool ready = false;
    std::int64_t held = 0;
    ready = m_timeline.readyFrames(need) == need;
    held = m_timeline.written() - point;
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
// write; pipewire-pulse holds nothing beyond a write at its read point, and may drop a write that follows
// its flush. The timeline's rewind moves the commands' cut to the read point, so that what the sink took
// before it is heard once and the fade follows it.
void PulseLane::cut() {
    const std::int64_t point = readPoint();
    m_cutPoint = playPoint();
    m_timingStale = true;
    dropTimingAsk();
    if (m_flushesInOrder)
        forget(pa_stream_flush(m_stream, nullptr, nullptr));
    m_writeAtRead = true;
    m_timeline.rewind(point);
}

void PulseLane::serverAnswered(pa_context*, const pa_server_info* info, void* self) {
    auto& lane = *static_cast<PulseLane*>(self);
    pa_operation_unref(lane.m_serverAsk);
    lane.m_serverAsk = nullptr;
    lane.m_flushesInOrder = info == nullptr || info->server_name == nullptr ||
                            std::strstr(info->server_name, "PipeWire") == nullptr;
}

void PulseLane::timingAfterCut(pa_stream*, int, void* self) {
    auto& lane = *static_cast<PulseLane*>(self);
    lane.m_timingStale = false;
    timingAnswered(nullptr, self);
}

void PulseLane::dropTimingAsk() {
    if (m_timingAsk == nullptr)
        return;
    pa_operation_cancel(m_timingAsk);
    pa_operation_unref(m_timingAsk);
    m_timingAsk = nullptr;
}

// After a command: the buffer filled again as deep as it was before the cut, and the stream sounding once
// the new sound has begun.
void PulseLane::resound() {
    m_quietFrom = -1;
    m_quietHeard = false;
    if (!streamReady() || m_output.lost() || m_cutPending)
        return;
    std::int64_t depth = 0;
    depth = m_timeline.written() - m_timeline.playPoint();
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
    std::int64_t held = 0;
    {
        const std::int64_t point = playPoint();
        held = m_timeline.written() - point;
    }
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
        pa_stream_write(m_stream, data, frames * FrameBytes, nullptr, 0,
                        m_writeAtRead ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE);
        if (std::exchange(m_writeAtRead, false)) {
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

void PulseLane::streamChanged(pa_stream* stream, void* self) {
    auto& lane = *static_cast<PulseLane*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        lane.m_lastAnswer = Clock::now();
        lane.m_lastTiming = lane.m_lastAnswer;
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // A context that fails takes its streams with it: that loss is the output's, told already.
        if (!lane.m_output.lost())
            lane.fail(pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
        break;
    default:
        break;
    }
}

// The stream's first request comes right after it is ready: the lane fills it, then starts to sound.
void PulseLane::writable(pa_stream*, std::size_t bytes, void* self) {
    auto& lane = *static_cast<PulseLane*>(self);
    if (lane.m_output.lost())
        return;
    lane.m_lastAnswer = Clock::now();
    lane.writeToStream(bytes);
    bool sounds = false;
    sounds = lane.m_timeline.hasSoundAhead();
    if (sounds && !lane.m_cutPending)
        lane.cork(false);
}

void PulseLane::timingAnswered(pa_stream*, void* self) {
    auto& lane = *static_cast<PulseLane*>(self);
    lane.m_lastAnswer = Clock::now();
    lane.m_lastTiming = lane.m_lastAnswer;
    const pa_timing_info* timing =
        lane.m_stream != nullptr ? pa_stream_get_timing_info(lane.m_stream) : nullptr;
    if (timing != nullptr && timing->playing != 0)
        ++lane.m_playingAnswers;
}

void PulseLane::timingAsked(pa_stream*, int, void* self) {
    auto& lane = *static_cast<PulseLane*>(self);
    forget(lane.m_ask);
    lane.m_ask = nullptr;
    timingAnswered(nullptr, self);
}

// A limit passed gives the server up only when a second look finds it still passed: the loop runs its
// timers before it reads the socket, so an answer that came while this program itself was held (stopped,
// or starved of the processor) is read in between.
bool PulseLane::giveUp(bool overdue) {
    if (!overdue) {
        m_doubting = false;
        return false;
    }
    if (!m_doubting) {
        m_doubting = true;
        return false;
    }
    m_output.lose("the sound server does not answer");
    return true;
}

Clock::duration PulseLane::tick(Clock::time_point now) {
    if (m_stream == nullptr)
        return SeldomTick;
    if (!streamReady()) {
        giveUp(now - m_streamStarted > PulseLaneHost::SilenceLimit);
        return m_doubting ? DoubtTick : OftenTick;
    }
    if (giveUp(m_ask != nullptr && now - m_askedAt > PulseLaneHost::SilenceLimit))
        return SeldomTick;
    if (m_doubting)
        return DoubtTick;
    const bool settling = !m_corked && m_playingAnswers == 0 && now - m_uncorkedAt < SettleLimit;
    if ((now - m_lastAnswer > AskAfter || now - m_lastTiming > TimingAge || settling) && m_ask == nullptr) {
        m_askedAt = now;
        m_ask = pa_stream_update_timing_info(m_stream, &PulseLane::timingAsked, this);
    }
    // When the server is next to be asked, or given up if it has not answered by then.
    const Clock::duration askDue = m_ask != nullptr
                                       ? m_askedAt + PulseLaneHost::SilenceLimit - now
                                       : std::min(m_lastAnswer + AskAfter, m_lastTiming + TimingAge) - now;
    const Clock::duration seldom =
        settling ? OftenTick : std::clamp<Clock::duration>(askDue, EndSlack, SeldomTick);
    if (m_cutPending)
        cutWhenReady(now);
    // A source that was behind: what it has decoded since.
    if (m_behind)
        writeToStream(pa_stream_writable_size(m_stream));
    const std::int64_t point = playPoint();
    bool sounding = false;
    bool empty = false;
    std::int64_t heard = 0;
    std::int64_t end = -1;
    m_timeline.advancePlayPoint(point, m_listener);
    sounding = m_timeline.hasSoundAhead();
    empty = m_timeline.empty();
    heard = m_timeline.playPoint();
    end = m_timeline.currentEnd();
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
    if (!m_quietHeard) {
        m_quietHeard = true;
        m_quietSince = now;
        // A paused play waits corked, also with the next song queued behind it; between plays the stream
        // goes on with silence, so that a play queued late still finds the timeline moving with the sink.
        if (!empty)
            cork(true);
    }
    if (now - m_quietSince > IdleClose) {
        closeStream();
        m_rate = 0;
        return seldom;
    }
    // The close comes on time, not up to a seldom tick late.
    return std::min<Clock::duration>(seldom, m_quietSince + IdleClose - now + EndSlack);
}
