/*
 * Adds the registered lanes into one output buffer and reports the frames as heard to each lane's
 * timeline. Lanes are held as plain pointers, so a timeline and its listener must outlive their
 * registration. Every mix renders lane by lane into a shared scratch buffer, whose size sets how
 * many frames go in one pass.
 */
#include "media/sdl/mixer.h"

#include "media/timeline/audio_source.h"
#include "media/timeline/lane_timeline.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int Channels = AudioSource::OutputChannels;

} // namespace

void Mixer::reserve(int frames) {
    if (static_cast<std::size_t>(frames * Channels) > m_scratch.size())
        m_scratch.resize(static_cast<std::size_t>(frames * Channels));
}

void Mixer::add(LaneTimeline& timeline, AudioLane::Listener& listener) {
    m_strips.push_back(Strip{&timeline, &listener});
}

void Mixer::remove(const LaneTimeline& timeline) {
    std::erase_if(m_strips, [&](const Strip& strip) { return strip.timeline == &timeline; });
}

// The listeners are only collected here, telling them is left to the caller; the lanes stay
// registered with empty timelines.
std::vector<AudioLane::Listener*> Mixer::loseAll() {
    std::vector<AudioLane::Listener*> listeners;
    for (const Strip& strip : m_strips) {
        if (strip.timeline->empty())
            continue;
        strip.timeline->clear();
        listeners.push_back(strip.listener);
    }
    return listeners;
}

bool Mixer::hasSoundAhead() const {
    return std::any_of(m_strips.begin(), m_strips.end(),
                       [](const Strip& strip) { return strip.timeline->hasSoundAhead(); });
}

bool Mixer::mix(float* out, int frames) noexcept {
    // Lanes are added onto this silence, which is also what remains when none gives a frame.
    std::memset(out, 0, static_cast<std::size_t>(frames) * Channels * sizeof(float));
    bool sounded = false;
    // The scratch buffer holds one lane's part at a time; a larger request than reserved is mixed in parts.
    const int part = static_cast<int>(m_scratch.size() / Channels);
    // With room for 512 frames, a request for 1200 runs as 512, 512 and 176. Without any reserved
    // room the loop is skipped, as a step of 0 would never end it.
    for (int done = 0; done < frames && part > 0; done += part) {
        const int length = std::min(part, frames - done);
        float* into = out + done * Channels;
        for (const Strip& strip : m_strips) {
            if (!strip.timeline->render(m_scratch.data(), static_cast<std::size_t>(length)))
                continue;
            sounded = true;
            for (int i = 0; i < length * Channels; ++i)
                into[i] += m_scratch[static_cast<std::size_t>(i)];
        }
    }
    // Done once after all the parts, also for lanes that gave nothing; the listeners are handed
    // over on the thread that mixes.
    for (const Strip& strip : m_strips)
        strip.timeline->advancePlayPoint(strip.timeline->written(), *strip.listener);
    return sounded;
}
