#pragma once

#include "media/sdl/mixer.h"
#include "media/sdl/sdl_devices.h"
#include "media/sdl/sdl_lane_host.h"
#include "media/timeline/audio_output.h"
#include "media/timeline/pause_limit.h"

#include <QObject>
#include <QTimer>
#include <SDL2/SDL_audio.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// The sound card, through SDL's audio subsystem: one device for the program, stereo float at MixRate,
// opened on the first play, with every lane a strip of a small mixer. It stays open between songs and
// closes once nothing has sounded for longer than the longest pause between them; a lost device (its
// sound server gone or stopped, SDL's driver stopped) is told to the lanes that held plays; the next play
// opens it again.
//
// Threads: the event thread calls everything; SDL's audio thread runs the callback, which only mixes.
class SdlAudioOutput : public AudioOutput, private SdlLaneHost {
public:
    static constexpr std::chrono::milliseconds DefaultIdleClose{LongestPauseMs + 500};

    // `idleClose`: how long nothing sounds before the device closes.
    explicit SdlAudioOutput(std::chrono::milliseconds idleClose = DefaultIdleClose);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    std::unique_ptr<AudioLane> openLane(const std::string& name, AudioLane::Listener& listener) override;

    // The SDL device is open (or opening).
    bool isOpen() const { return m_device != 0 || m_opening; }
    // Some lane sounds, or is about to.
    bool hasSoundAhead() const;

private:
    using SteadyClock = std::chrono::steady_clock;

    void needSound() override;
    void run() override;
    void addStrip(LaneTimeline& timeline, AudioLane::Listener& listener) override;
    void removeStrip(const LaneTimeline& timeline) override;
    std::uint32_t lockMixing() const override;
    void unlockMixing(std::uint32_t device) const override;
    void start(SDL_AudioDeviceID device);
    void close();
    // Every few hundred milliseconds while the device is open, more often while it opens: an open that
    // answered, a lost device, a long silence.
    void watch();
    void watchOpening();
    void loseDevice(const std::string& reason);
    static void SDLCALL fill(void* output, Uint8* stream, int length) noexcept;
    static std::int64_t nowNs();

    const std::chrono::milliseconds m_idleClose;
    bool m_initialised = false;
    int m_bufferFrames = 0;
    SdlDevices m_devices;
    SDL_AudioDeviceID m_device = 0;
    bool m_running = false;
    // An open started by a command that did not answer in the time a command may wait.
    bool m_opening = false;
    SteadyClock::time_point m_openStarted;
    std::int64_t m_startedNs = 0;
    QObject m_context;
    QTimer m_watch;
    // Shared with the callback under the device lock (mix() only runs there).
    Mixer m_mixer;
    // Shared with the callback. It mixes only while m_feeding (cleared under the device lock before the
    // device closes), and checks SDL's status of m_callbackDevice.
    std::atomic<bool> m_feeding{false};
    std::atomic<SDL_AudioDeviceID> m_callbackDevice{0};
    // Written by the callback, read by watch(); nanoseconds of the steady clock, 0 before the first call.
    std::atomic<std::int64_t> m_lastCallbackNs{0};
    std::atomic<std::int64_t> m_lastSoundNs{0};
    std::atomic<bool> m_deviceStopped{false};
};
