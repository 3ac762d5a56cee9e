// What one play of a lane's timeline does: its fades, its reads from the source, where its frames went on
// the lane, how far they have been heard, and a rewind.
#include "media/timeline/lane_timeline_play.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t Channels = AudioSource::OutputChannels;

} // namespace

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
