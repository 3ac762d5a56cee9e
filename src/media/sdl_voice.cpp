#include "media/sdl_voice.h"

#include "media/audio_source.h"
#include "toolkit/failure.h"

#include <SDL2/SDL_error.h>
#include <algorithm>
#include <cstdint>

namespace {

// Source frames read at a time: about one device buffer, within sane bounds for absurd rates.
int feedFramesFor(const AudioSource& source, const SDL_AudioSpec& device) {
    const std::int64_t frames = std::int64_t{device.samples} * source.sampleRate() / device.freq + 1;
    return static_cast<int>(std::clamp<std::int64_t>(frames, 1, 16384));
}

} // namespace

SdlVoice::SdlVoice(AudioSource& source, const SDL_AudioSpec& device)
    : m_source(source),
      m_stream(SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(source.channels()), source.sampleRate(),
                                  AUDIO_F32SYS, device.channels, device.freq)),
      m_deviceChannels(device.channels), m_feedFrames(feedFramesFor(source, device)),
      m_feed(static_cast<std::size_t>(m_feedFrames * source.channels())) {
    if (m_stream == nullptr)
        throw MediaFailure(std::string("The sound output cannot play this file: ") + SDL_GetError());
}

SdlVoice::~SdlVoice() {
    SDL_FreeAudioStream(m_stream);
}

void SdlVoice::mixInto(float* mix, int frames, float* scratch) noexcept {
    const int wanted = frames * m_deviceChannels;
    int got = 0;
    while (got < wanted && !m_drained) {
        const int bytes =
            SDL_AudioStreamGet(m_stream, scratch + got, static_cast<int>((wanted - got) * sizeof(float)));
        if (bytes > 0) {
            got += bytes / static_cast<int>(sizeof(float));
        } else if (m_flushed || bytes < 0) {
            m_drained = true;
            m_source.drained();
        } else {
            const std::size_t read = m_source.read(m_feed.data(), static_cast<std::size_t>(m_feedFrames));
            const int length =
                static_cast<int>(read * static_cast<std::size_t>(m_source.channels()) * sizeof(float));
            if (read == 0 || SDL_AudioStreamPut(m_stream, m_feed.data(), length) != 0) {
                SDL_AudioStreamFlush(m_stream);
                m_flushed = true;
            }
        }
    }
    for (int i = 0; i < got; ++i)
        mix[i] += scratch[i];
}
