#pragma once

#include "media/audio_output.h"
#include "media/mixer.h"
#include "media/sdl_devices.h"

#include <QObject>
#include <QTimer>
#include <SDL2/SDL_audio.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// The sound card, through SDL's audio subsystem: one device for the program, opened on the first add, with
// every source a voice of a small mixer. The device runs without a pause while it is open, so its stream
// counts frames as a clock does: a source added after another one's end is placed at the frame that the
// time since then names. It closes once nothing has sounded for longer than the longest pause between
// songs, and when its sound server goes away; the next add opens it again.
//
// Threads: the event thread calls everything; SDL's audio thread runs the callback, which only mixes what
// the voices' rings hold.
class SdlAudioOutput : public AudioOutput {
public:
    SdlAudioOutput();
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    void add(AudioSource& source) override;
    void setPaused(AudioSource& source, bool paused) override;
    void remove(AudioSource& source) override;

    // The SDL device is open.
    bool isOpen() const { return m_device != 0; }
    // Some voice sounds, or is about to.
    bool busy() const;

private:
    using SteadyClock = std::chrono::steady_clock;

    void open();
    void close();
    // Every few hundred milliseconds while the device is open: a lost device, a long silence.
    void watch();
    void loseDevice(const std::string& reason);
    static void SDLCALL fill(void* output, Uint8* stream, int length) noexcept;
    static std::int64_t nowNs();

    bool m_initialised = false;
    int m_bufferFrames = 0;
    SdlDevices m_devices;
    SDL_AudioDeviceID m_device = 0;
    Mixer m_mixer;
    QObject m_context;
    QTimer m_watch;
    // The end of the last source that sounded to its end and was removed: the device frame after its last
    // one, and when it was removed. Event thread only.
    struct Anchor {
        std::int64_t frame;
        SteadyClock::time_point removed;
    };
    std::optional<Anchor> m_anchor;
    // Shared with the callback. It mixes only while m_feeding (cleared under the device lock before the
    // device closes), and checks SDL's status of m_callbackDevice.
    std::atomic<bool> m_feeding{false};
    std::atomic<SDL_AudioDeviceID> m_callbackDevice{0};
    // Written by the callback, read by watch(); nanoseconds of the steady clock.
    std::atomic<std::int64_t> m_lastCallbackNs{0};
    std::atomic<std::int64_t> m_lastSoundNs{0};
    std::atomic<bool> m_deviceStopped{false};
};
