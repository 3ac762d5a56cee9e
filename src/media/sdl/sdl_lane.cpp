#include "media/sdl/sdl_lane.h"

#include "media/sdl/sdl_conversion.h"

namespace {

// A cut's fade: 5 ms, short enough to be heard as at once, long enough not to click.
constexpr std::size_t FadeFrames = MixRate / 200;
// Nothing is taken back from SDL's device buffer, but a whole buffer is rendered before it is handed out
// and taken as heard: the largest the output asks for.
constexpr std::size_t HistoryFrames = 1024;

} // namespace

SdlLane::SdlLane(SdlLaneHost& output, Listener& listener)
    : m_output(output), m_timeline(HistoryFrames, FadeFrames) {
    m_output.addStrip(m_timeline, listener);
}

SdlLane::~SdlLane() {
    m_output.removeStrip(m_timeline);
}

int SdlLane::rateFor(int, bool) const {
    return MixRate;
}

void SdlLane::play(AudioSource& source, std::uint64_t id, bool fadeIn) {
    m_output.needSound();
    {
        const SdlLaneHost::Guard guard(m_output);
        m_timeline.play(source, id, fadeIn);
    }
    m_output.run();
}

bool SdlLane::queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames) {
    m_output.needSound();
    bool queued = false;
    {
        const SdlLaneHost::Guard guard(m_output);
        queued = m_timeline.queue(source, id, gapFrames);
    }
    m_output.run();
    return queued;
}

bool SdlLane::move(std::uint64_t id, std::int64_t gapFrames) {
    const SdlLaneHost::Guard guard(m_output);
    return m_timeline.move(id, gapFrames);
}

void SdlLane::stop(std::uint64_t id) {
    const SdlLaneHost::Guard guard(m_output);
    m_timeline.stop(id);
}

void SdlLane::setPaused(std::uint64_t id, bool paused) {
    if (!paused)
        m_output.needSound();
    {
        const SdlLaneHost::Guard guard(m_output);
        m_timeline.setPaused(id, paused);
    }
    m_output.run();
}

void SdlLane::beginChange() {
    m_change.emplace(m_output);
}

void SdlLane::endChange() {
    m_change.reset();
}

std::int64_t SdlLane::framesHeard(std::uint64_t id) const {
    const SdlLaneHost::Guard guard(m_output);
    return m_timeline.framesHeard(id);
}
