/*
 * Keeps a list of voices, each found by the address of its source, and mixes them into one output
 * buffer. The event-side calls change the list or set flags on a voice, and mix() walks the same
 * list, so the two must not overlap. reserve() has to come before mixing: without scratch space
 * mix() gives silence, though the frame count still advances.
 */
#include "media/mixer.h"

#include "media/sdl_conversion.h"
#include "media/sdl_voice.h"

#include <algorithm>
#include <cstring>

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

void Mixer::reserve(int frames) {
    if (static_cast<std::size_t>(frames * MixChannels) > m_scratch.size())
        m_scratch.resize(static_cast<std::size_t>(frames * MixChannels));
}

SdlVoice* Mixer::find(const AudioSource& source) const {
    const auto voice = std::find_if(m_voices.begin(), m_voices.end(),
                                    [&](const auto& v) { return &v->source() == &source; });
    return voice == m_voices.end() ? nullptr : voice->get();
}

void Mixer::add(std::unique_ptr<SdlVoice> voice) {
    m_voices.push_back(std::move(voice));
}

void Mixer::release(const AudioSource& source) {
    if (SdlVoice* voice = find(source))
        voice->held = false;
}

void Mixer::setPaused(const AudioSource& source, bool paused) {
    if (SdlVoice* voice = find(source))
        voice->paused = paused;
}

std::unique_ptr<SdlVoice> Mixer::remove(const AudioSource& source) {
    const auto voice = std::find_if(m_voices.begin(), m_voices.end(),
                                    [&](const auto& v) { return &v->source() == &source; });
    if (voice == m_voices.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the voice here instead of leaving
    // that to the caller.
    std::unique_ptr<SdlVoice> gone = std::move(*voice);
    m_voices.erase(voice);
    return gone;
}

std::vector<AudioSource*> Mixer::loseAll() {
    std::vector<AudioSource*> sources;
    for (const auto& voice : m_voices) {
        voice->lost = true;
        sources.push_back(&voice->source());
    }
    return sources;
}

bool Mixer::busy() const {
    return std::any_of(m_voices.begin(), m_voices.end(),
                       [](const auto& voice) { return !voice->paused && !voice->lost && !voice->drained(); });
}

bool Mixer::mix(float* out, int frames) noexcept {
    std::memset(out, 0, static_cast<std::size_t>(frames) * MixChannels * sizeof(float));
    const std::int64_t first = m_handedOut.load(std::memory_order_relaxed);
    bool sounded = false;
    // The scratch buffer holds one mix at a time; a larger request than reserved is mixed in parts.
    const int part = std::max<int>(1, static_cast<int>(m_scratch.size() / MixChannels));
    // With room for 512 frames, a request for 1200 runs as 512, 512 and 176, placed at stream
    // frames first, first + 512 and first + 1024.
    for (int done = 0; done < frames && !m_scratch.empty(); done += part) {
        const int length = std::min(part, frames - done);
        // The `|=` calls mixInto() on each voice even once one has sounded; a short-circuiting
        // `||` would skip the rest.
        for (const auto& voice : m_voices)
            sounded |= voice->mixInto(out + done * MixChannels, first + done, length, m_scratch.data());
    }
    m_handedOut.store(first + frames, std::memory_order_release);
    return sounded;
}
