#pragma once

#include <SDL2/SDL_audio.h>
#include <cstdint>
#include <vector>

class AudioSource;

// One source in the mix: converted to the mix format by its own SDL_AudioStream when its format differs,
// placed at a frame of the device stream, ended at a frame of it.
// Everything but the constructor and destructor runs under the mixer's exclusion.
class SdlVoice {
public:
    // `startFrame`: the device frame before which the source does not sound. MediaFailure with SDL's text
    // when SDL cannot convert the source's format.
    SdlVoice(AudioSource& source, std::int64_t startFrame);
    ~SdlVoice();
    SdlVoice(const SdlVoice&) = delete;
    SdlVoice& operator=(const SdlVoice&) = delete;

    AudioSource& source() const { return m_source; }
    // Held: added during an event that is still being handled, which may pause it before it sounds.
    bool held = true;
    bool paused = false;
    // The output has lost its device: the voice sounds no more.
    bool lost = false;
    // Neither held, paused, lost nor finished.
    bool sounding() const { return !held && !paused && !lost && !m_drained; }
    bool drained() const { return m_drained; }
    // The device frame just after the voice's last one; valid once drained.
    std::int64_t endFrame() const { return m_endFrame; }

    // Adds the voice's sound for the device frames from `firstFrame` to `firstFrame + frames` into `mix`,
    // using `scratch` (as large as the mix) for the converted samples; frames the source has not ready stay
    // silent. Returns whether the voice gave any frame. Reports the source's end once its last frame has
    // gone into a mix.
    bool mixInto(float* mix, std::int64_t firstFrame, int frames, float* scratch) noexcept;

private:
    // Converted or copied frames into `out`, up to `frames`; fewer when the source has no more ready.
    int pull(float* out, int frames) noexcept;

    AudioSource& m_source;
    const std::int64_t m_startFrame;
    // Null when the source is in the mix format already.
    SDL_AudioStream* m_stream = nullptr;
    int m_feedFrames = 0;
    // Sized once, so the audio thread never allocates for it.
    std::vector<float> m_feed;
    bool m_started = false;
    bool m_flushed = false;
    bool m_drained = false;
    std::int64_t m_endFrame = 0;
};
