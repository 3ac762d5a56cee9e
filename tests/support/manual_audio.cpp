#include "support/manual_audio.h"

#include "playback/audio_source.h"
#include "toolkit/failure.h"

#include <algorithm>

void ManualAudio::add(AudioSource& source) {
    if (!failure.empty())
        throw MediaFailure(failure);
    m_voices.push_back(Voice{&source});
}

void ManualAudio::setPaused(AudioSource& source, bool paused) {
    for (Voice& voice : m_voices)
        if (voice.source == &source)
            voice.paused = paused;
}

void ManualAudio::remove(AudioSource& source) {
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

void ManualAudio::pull(Voice& voice, std::int64_t frames) {
    constexpr std::int64_t chunk = 4096;
    m_buffer.resize(static_cast<std::size_t>(chunk * voice.source->channels()));
    while (frames > 0) {
        const auto got = static_cast<std::int64_t>(
            voice.source->read(m_buffer.data(), static_cast<std::size_t>(std::min(frames, chunk))));
        if (got == 0) {
            voice.ended = true;
            voice.source->drained();
            return;
        }
        voice.framesOut += got;
        frames -= got;
    }
}

int ManualAudio::sounding() const {
    return static_cast<int>(std::count_if(m_voices.begin(), m_voices.end(),
                                          [](const Voice& voice) { return !voice.paused && !voice.ended; }));
}
