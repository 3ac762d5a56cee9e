#pragma once

#include <SDL2/SDL_audio.h>
#include <vector>

class AudioSource;

// One source converted to the device's format (channels and rate) by its own SDL_AudioStream.
// Everything but the constructor and destructor runs on the audio thread, under the device lock.
class SdlVoice {
public:
    // MediaFailure with SDL's text when SDL cannot convert the source's format.
    SdlVoice(AudioSource& source, const SDL_AudioSpec& device);
    ~SdlVoice();
    SdlVoice(const SdlVoice&) = delete;
    SdlVoice& operator=(const SdlVoice&) = delete;

    AudioSource& source() const { return m_source; }
    bool paused = false;
    // Neither paused nor finished.
    bool sounding() const { return !paused && !m_drained; }

    // Adds the voice's next `frames` device frames into `mix`, using `scratch` (at least as large) for the
    // converted samples. Reports the source's end once its last frame has gone into a mix.
    void mixInto(float* mix, int frames, float* scratch) noexcept;

private:
    AudioSource& m_source;
    SDL_AudioStream* m_stream;
    int m_deviceChannels;
    int m_feedFrames;
    // Sized once, so the audio thread never allocates for it.
    std::vector<float> m_feed;
    bool m_flushed = false;
    bool m_drained = false;
};
