/*
 * Adds one source's sound to a device buffer in the mix format. mixInto() works out where in the
 * buffer the voice begins, has pull() fill the scratch buffer from its start, and sums that into
 * the mix. pull() reads the source directly when the formats match, otherwise through an SDL
 * stream fed in small blocks. At the end pull() sets m_drained, which makes later mixInto() calls
 * return early, so the source is told of its end once.
 */
#include "media/sdl_voice.h"

#include "media/audio_source.h"
#include "media/sdl_conversion.h"
#include "toolkit/failure.h"

#include <SDL2/SDL_error.h>
#include <algorithm>

namespace {

// Source frames converted at a time: about 10 ms of the mix, within sane bounds for odd rates.
int feedFramesFor(const AudioSource& source) {
    // Multiplied before dividing, in 64 bits, to keep precision without overflow; 48000 Hz gives
    // 441 * 48000 / 44100 + 1 = 481.
    const std::int64_t frames = std::int64_t{MixRate / 100} * source.sampleRate() / MixRate + 1;
    return static_cast<int>(std::clamp<std::int64_t>(frames, 1, 16384));
}

} // namespace

SdlVoice::SdlVoice(AudioSource& source, std::int64_t startFrame)
    : m_source(source), m_startFrame(startFrame) {
    if (source.sampleRate() == MixRate && source.channels() == MixChannels)
        return;
    m_stream = SDL_NewAudioStream(MixFormat, static_cast<Uint8>(source.channels()), source.sampleRate(),
                                  MixFormat, MixChannels, MixRate);
    if (m_stream == nullptr)
        throw MediaFailure(std::string("The sound output cannot play this file: ") + SDL_GetError());
    m_feedFrames = feedFramesFor(source);
    m_feed.resize(static_cast<std::size_t>(m_feedFrames * source.channels()));
}

SdlVoice::~SdlVoice() {
    if (m_stream != nullptr)
        SDL_FreeAudioStream(m_stream);
}

bool SdlVoice::mixInto(float* mix, std::int64_t firstFrame, int frames, float* scratch) noexcept {
    if (!sounding())
        return false;
    // A voice starts at its frame, or at the first frame not handed out when that one is gone already.
    const int offset =
        m_started ? 0 : static_cast<int>(std::clamp<std::int64_t>(m_startFrame - firstFrame, 0, frames));
    // The start lies beyond this buffer: with firstFrame 512 and 1024 frames, a start at 2000
    // clamps 1488 to 1024. A start at 1000 gives offset 488 and leaves 536 frames to pull.
    if (offset == frames)
        return false;
    const int got = pull(scratch, frames - offset);
    m_started = m_started || got > 0;
    float* into = mix + offset * MixChannels;
    for (int i = 0; i < got * MixChannels; ++i)
        into[i] += scratch[i];
    if (m_drained) {
        m_endFrame = firstFrame + offset + got;
        m_source.drained();
    }
    return got > 0;
}

int SdlVoice::pull(float* out, int frames) noexcept {
    constexpr int FrameBytes = MixChannels * static_cast<int>(sizeof(float));
    int got = 0;
    while (got < frames && !m_drained) {
        if (m_stream == nullptr) {
            const std::size_t read =
                m_source.read(out + got * MixChannels, static_cast<std::size_t>(frames - got));
            got += static_cast<int>(read);
            // No frames can mean the end or a source that is merely late; exhausted() tells them
            // apart, and a late one is asked again for the next buffer.
            if (read == 0) {
                m_drained = m_source.exhausted();
                break;
            }
            continue;
        }
        const int bytes = SDL_AudioStreamGet(m_stream, out + got * MixChannels, (frames - got) * FrameBytes);
        if (bytes > 0) {
            got += bytes / FrameBytes;
        } else if (m_flushed || bytes < 0) {
            m_drained = true;
        } else {
            const std::size_t read = m_source.read(m_feed.data(), static_cast<std::size_t>(m_feedFrames));
            const int length =
                static_cast<int>(read * static_cast<std::size_t>(m_source.channels()) * sizeof(float));
            if (read > 0 && SDL_AudioStreamPut(m_stream, m_feed.data(), length) == 0)
                continue;
            // Flushing releases the tail the converter still holds, which the loop collects before
            // the voice counts as drained. A failed put ends the input the same way.
            if (read > 0 || m_source.exhausted()) {
                SDL_AudioStreamFlush(m_stream);
                m_flushed = true;
            } else {
                break; // nothing ready: the rest of this buffer stays silent for this voice
            }
        }
    }
    return got;
}
