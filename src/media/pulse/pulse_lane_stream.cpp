// The pulse lane's stream: its life from open to close, the server's answers and the liveness checks, the
// play point, the cork and the idle close.
#include "media/pulse/pulse_lane.h"
#include "media/pulse/pulse_lane_shared.h"
#include "media/timeline/pause_limit.h"
#include "toolkit/failure.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>
#include <utility>

namespace {

using namespace pulse_lane;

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
constexpr auto IdleClose = std::chrono::milliseconds(LongestPauseMs + 500);
// Read steps below this are no graph cycle's: the stream's frames are converted to the graph's rate, so its
// read index moves by changing amounts. Then a step is taken as PipeWire's default largest cycle, 2048
// frames of a graph at 44.1 kHz or more, counted at the stream's rate.
constexpr std::int64_t MinReadStep = 64;
constexpr std::int64_t LongestCycleFrames = 2048;
constexpr std::int64_t LongestCycleRate = 44100;

} // namespace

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
    m_rewriteFrames = 0;
    m_lastReadFrame = -1;
    m_readStep = 0;
    m_mostAhead = 0;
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

// The lane frame at the server's read index as its last timing told it, -1 where it does not tell.
std::int64_t PulseLane::readIndexFrame() const {
    const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
    if (m_timingStale || timing == nullptr || timing->write_index_corrupt != 0 ||
        timing->read_index_corrupt != 0)
        return -1;
    const std::int64_t queued =
        (timing->write_index - timing->read_index) / static_cast<std::int64_t>(FrameBytes);
    return m_timeline.written() - std::max<std::int64_t>(queued, 0);
}

// The lane frame at the server's read point: the sink has taken every frame before it, played or only mixed
// (a sink that cannot rewind plays those anyway), and a write at the read point lands there. Sinks take their
// frames a cycle at a time, so the point is not moved on between answers. The play point where the timing
// does not tell.
std::int64_t PulseLane::readPoint() const {
    const std::int64_t heard = playPoint();
    const std::int64_t read = readIndexFrame();
    return read < 0 ? heard : std::clamp(read, heard, m_timeline.written());
}

// Where a cut's write begins: the read point, or on pipewire-pulse while the stream plays, late in a cycle,
// the next step of its read index. pipewire-pulse takes a stream's frames a step (a graph cycle) at a time
// and skips what a write puts behind its read index, so a write at the read point must come in before the
// next cycle; if it does not, the sink plays the step's frames as they were and the cut's first ones never
// (seen: 682 frames of a pause's fade, heard again at the resume as the frames before it). How far the play
// point is ahead of the read index tells how far into the cycle the sink is (from none early in a cycle to
// the most seen just before the next): past a quarter of the most seen, the write goes one step further, so
// that it has three quarters of that time at least to come in (22 ms at a 2048-frame cycle), and the cut is
// heard up to a step later. The step is learnt from the answers where the stream's rate is the graph's (the
// read index moves by whole cycles); else, and until they tell it, it is the longest cycle.
std::int64_t PulseLane::cutPoint() const {
    const std::int64_t point = readPoint();
    const std::int64_t read = readIndexFrame();
    if (m_flushesInOrder || m_corked || read < 0)
        return point;
    const std::int64_t step = m_readStep >= MinReadStep
                                  ? m_readStep
                                  : (LongestCycleFrames * m_rate + LongestCycleRate - 1) / LongestCycleRate;
    if (point - read < std::min(step, m_mostAhead) / 4)
        return point;
    return std::clamp(read + step, point, m_timeline.written());
}

// The stream's byte index of a lane frame that the stream holds beyond the server's read index, as the last
// timing tells it; -1 where it does not (a write at the read point lands at the frame anyway).
std::int64_t PulseLane::indexBeyondRead(std::int64_t frame) const {
    const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
    if (m_timingStale || timing == nullptr || timing->write_index_corrupt != 0 ||
        timing->read_index_corrupt != 0)
        return -1;
    const std::int64_t index =
        timing->write_index - (m_timeline.written() - frame) * static_cast<std::int64_t>(FrameBytes);
    return index > timing->read_index ? index : -1;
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

void PulseLane::timingAnswered(pa_stream*, void* self) {
    auto& lane = *static_cast<PulseLane*>(self);
    lane.m_lastAnswer = Clock::now();
    lane.m_lastTiming = lane.m_lastAnswer;
    const pa_timing_info* timing =
        lane.m_stream != nullptr ? pa_stream_get_timing_info(lane.m_stream) : nullptr;
    if (timing != nullptr && timing->playing != 0)
        ++lane.m_playingAnswers;
    if (timing != nullptr)
        lane.learnCycle(*timing);
}

// pipewire-pulse's cycle as the answers show it (see cutPoint()): the step its read index moves in, and how
// far into a cycle the play point has been seen.
void PulseLane::learnCycle(const pa_timing_info& timing) {
    if (timing.read_index_corrupt != 0)
        return;
    const std::int64_t read = timing.read_index / static_cast<std::int64_t>(FrameBytes);
    if (m_lastReadFrame >= 0 && read > m_lastReadFrame)
        m_readStep = std::gcd(m_readStep, read - m_lastReadFrame);
    m_lastReadFrame = read;
    const std::int64_t at = readIndexFrame();
    if (timing.playing != 0 && !m_corked && streamReady() && at >= 0)
        m_mostAhead = std::max(m_mostAhead, playPoint() - at);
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
    return soundTick(now, seldom);
}

Clock::duration PulseLane::quietTick(Clock::time_point now, Clock::duration seldom, bool empty) {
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
