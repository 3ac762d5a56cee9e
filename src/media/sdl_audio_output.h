#pragma once

#include "media/audio_output.h"

#include <SDL2/SDL_audio.h>
#include <memory>
#include <vector>

class SdlVoice;

// The sound card, through SDL's audio subsystem: one device for the program, opened on the first add, with
// every source a voice of a small mixer. The device is paused while no voice sounds.
class SdlAudioOutput : public AudioOutput {
public:
    SdlAudioOutput();
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    void add(AudioSource& source) override;
    void setPaused(AudioSource& source, bool paused) override;
    void remove(AudioSource& source) override;

    // The device is open and not paused.
    bool running() const;

private:
    void open();
    // Pauses the device when no voice sounds, runs it otherwise.
    void updateDevicePause();
    static void SDLCALL fill(void* output, Uint8* stream, int length) noexcept;

    bool m_initialised = false;
    SDL_AudioDeviceID m_device = 0;
    SDL_AudioSpec m_spec{};
    // Shared with the audio thread: changed and read only under SDL's device lock (the callback holds it).
    std::vector<std::unique_ptr<SdlVoice>> m_voices;
    std::vector<float> m_scratch;
};
