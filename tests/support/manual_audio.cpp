#include "support/manual_audio.h"

#include "media/audio_source.h"
#include "toolkit/failure.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// How long a source may keep its next frames from the ideal device before the test fails.
constexpr auto ReadyTimeout = std::chrono::seconds(10);

} // namespace

// A source still added here would be read by a real output after its owner has released it.
ManualAudio::~ManualAudio() {
    if (!m_voices.empty())
        ADD_FAILURE() << m_voices.size() << " source(s) still added when the output goes";
}

ManualAudio::Voice* ManualAudio::find(const AudioSource& source) {
    const auto voice =
        std::find_if(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.source == &source; });
    return voice == m_voices.end() ? nullptr : &*voice;
}

void ManualAudio::add(AudioSource& source) {
    if (!failure.empty())
        throw MediaFailure(failure);
    if (find(source) != nullptr) {
        ADD_FAILURE() << "a source added twice";
        return;
    }
    m_voices.push_back(Voice{&source});
}

void ManualAudio::setPaused(AudioSource& source, bool paused) {
    if (Voice* voice = find(source))
        voice->paused = paused;
    else
        ADD_FAILURE() << "a source paused or resumed that is not added";
}

void ManualAudio::remove(AudioSource& source) {
    if (find(source) == nullptr)
        ADD_FAILURE() << "a source removed that is not added";
    std::erase_if(m_voices, [&](const Voice& voice) { return voice.source == &source; });
}

void ManualAudio::advance(std::int64_t milliseconds) {
    for (Voice& voice : m_voices) {
        if (voice.paused || voice.ended)
            continue;
        voice.elapsedMs += milliseconds;
        // Rounded up, as a device hands out whole frames: the position then reads the time that passed.
        pull(voice, (voice.elapsedMs * voice.source->sampleRate() + 999) / 1000 - voice.framesOut);
    }
}

// An ideal device never runs short: it waits for a source's decoder, which a real one never does.
void ManualAudio::pull(Voice& voice, std::int64_t frames) {
    constexpr std::int64_t chunk = 4096;
    m_buffer.resize(static_cast<std::size_t>(chunk * voice.source->channels()));
    auto waitingSince = std::chrono::steady_clock::now();
    while (frames > 0) {
        const auto got = static_cast<std::int64_t>(
            voice.source->read(m_buffer.data(), static_cast<std::size_t>(std::min(frames, chunk))));
        if (got > 0) {
            voice.framesOut += got;
            frames -= got;
            waitingSince = std::chrono::steady_clock::now();
        } else if (voice.source->exhausted()) {
            voice.ended = true;
            voice.source->drained();
            return;
        } else if (std::chrono::steady_clock::now() - waitingSince > ReadyTimeout) {
            ADD_FAILURE() << "a source gave no sound for " << ReadyTimeout.count() << " s";
            return;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
}

void ManualAudio::lose(const std::string& reason) {
    std::vector<AudioSource*> sources;
    for (const Voice& voice : m_voices)
        sources.push_back(voice.source);
    for (AudioSource* source : sources)
        source->lost(reason);
}

int ManualAudio::sounding() const {
    return static_cast<int>(std::count_if(m_voices.begin(), m_voices.end(),
                                          [](const Voice& voice) { return !voice.paused && !voice.ended; }));
}
