#include "media/sdl_audio_output.h"

#include "media/audio_source.h"
#include "media/sdl_conversion.h"
#include "media/sdl_voice.h"
#include "toolkit/failure.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The device buffer, the frames the callback is asked for at a time. It is the granularity with which a
// song's end and the next one's start are handed to the sound server, and so the most by which a pause
// can come out long; what the server keeps buffered guards against dropouts.
// - SDL's PulseAudio driver (PulseAudio, and PipeWire through pipewire-pulse) asks the server to buffer one
//   device buffer only, unless PULSE_LATENCY_MSEC asks for more: set as a default below, the server holds
//   30 ms while buffers of 2.9 ms are handed out (the server still takes them in requests of a quarter of
//   what it holds).
// - SDL's PipeWire driver runs the server's whole graph at the device buffer, so the buffer itself must be
//   long enough not to drop out; so must ALSA's.
// - The dummy and disk drivers have no listener: a long buffer wakes their thread least.
int bufferFramesFor(const char* driver) {
    const std::string name = driver != nullptr ? driver : "";
    if (name == "pulseaudio")
        return 128;
    if (name == "pipewire" || name == "alsa")
        return 512;
    return 1024;
}
constexpr const char* ServerBufferMs = "30";

constexpr auto WatchInterval = std::chrono::milliseconds(200);
// No callback for this long while the device runs: its sound server has stopped taking sound. Normal gaps
// between callbacks stay below 140 ms even with 4096-frame buffers.
constexpr std::int64_t StalledAfterNs = 500'000'000;
// Longer than the longest pause between songs, so the device stays open across it.
constexpr std::int64_t IdleCloseAfterNs = 10'500'000'000;

// Holds SDL's device lock for one scope.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : m_device(device) {
        if (m_device != 0)
            SDL_LockAudioDevice(m_device);
    }
    ~DeviceLock() {
        if (m_device != 0)
            SDL_UnlockAudioDevice(m_device);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID m_device;
};

} // namespace

SdlAudioOutput::SdlAudioOutput() {
    m_watch.setInterval(WatchInterval);
    QObject::connect(&m_watch, &QTimer::timeout, &m_context, [this] { watch(); });
}

// The device stops calling back before the voices it reads from go; SDL quits once it is closed.
SdlAudioOutput::~SdlAudioOutput() {
    close();
    m_devices.finishCloses();
    if (m_initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::int64_t SdlAudioOutput::nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch())
        .count();
}

void SdlAudioOutput::open() {
    if (!m_initialised) {
        // SDL would otherwise take SIGINT and SIGTERM for itself and the program would not end on them.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A default for libpulse, which reads it when SDL's stream connects; a value of the user's own
        // stays. The program itself reads no environment variable.
        setenv("PULSE_LATENCY_MSEC", ServerBufferMs, 0);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            throw MediaFailure(std::string("There is no sound output: ") + SDL_GetError());
        m_initialised = true;
        m_bufferFrames = bufferFramesFor(SDL_GetCurrentAudioDriver());
    }
    SDL_AudioSpec wanted{};
    wanted.freq = MixRate;
    wanted.format = MixFormat;
    wanted.channels = MixChannels;
    wanted.samples = static_cast<Uint16>(m_bufferFrames);
    wanted.callback = &SdlAudioOutput::fill;
    wanted.userdata = this;
    m_mixer.reserve(m_bufferFrames);
    m_mixer.restartCount();
    m_anchor.reset();
    m_deviceStopped.store(false);
    std::string failure;
    const SDL_AudioDeviceID device = m_devices.open(wanted, failure);
    if (device == 0)
        throw MediaFailure("The sound output cannot be opened: " + failure);
    const std::int64_t now = nowNs();
    m_lastCallbackNs.store(now);
    m_lastSoundNs.store(now);
    m_callbackDevice.store(device);
    m_feeding.store(true);
    m_device = device;
    SDL_PauseAudioDevice(m_device, 0);
    m_watch.start();
}

void SdlAudioOutput::close() {
    m_watch.stop();
    if (m_device == 0)
        return;
    {
        const DeviceLock lock(m_device);
        m_feeding.store(false);
    }
    m_devices.close(m_device);
    m_device = 0;
    m_anchor.reset();
}

void SdlAudioOutput::add(AudioSource& source) {
    // A device lost or idle since the last look (the event thread may have been held by a long pause
    // between songs) is closed first, so that the source goes to one that sounds.
    if (m_device != 0)
        watch();
    if (m_device == 0)
        open();
    // After another source's end, this one starts where the time that passed since that end was reported
    // puts it in the stream.
    std::int64_t startFrame = 0;
    if (m_anchor) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - m_anchor->removed);
        startFrame = m_anchor->frame + elapsed.count() * MixRate / 1'000'000'000;
    }
    auto voice = std::make_unique<SdlVoice>(source, startFrame);
    {
        const DeviceLock lock(m_device);
        m_mixer.add(std::move(voice));
    }
    // The sound starts once the calling event has been handled: a seek while paused adds and pauses the
    // source in one event, and must sound nothing.
    QMetaObject::invokeMethod(
        &m_context,
        [this, &source] {
            const DeviceLock lock(m_device);
            m_mixer.release(source);
        },
        Qt::QueuedConnection);
}

void SdlAudioOutput::setPaused(AudioSource& source, bool paused) {
    if (!paused && m_device != 0)
        watch();
    if (!paused && m_device == 0)
        open();
    const DeviceLock lock(m_device);
    m_mixer.setPaused(source, paused);
}

void SdlAudioOutput::remove(AudioSource& source) {
    std::unique_ptr<SdlVoice> gone;
    {
        const DeviceLock lock(m_device);
        gone = m_mixer.remove(source);
    }
    if (gone && gone->drained() && m_device != 0)
        m_anchor = Anchor{gone->endFrame(), SteadyClock::now()};
}

bool SdlAudioOutput::busy() const {
    const DeviceLock lock(m_device);
    return m_mixer.busy();
}

void SdlAudioOutput::watch() {
    const std::int64_t silentNs = nowNs() - m_lastCallbackNs.load();
    if (m_deviceStopped.load())
        loseDevice(std::string("SDL's ") + SDL_GetCurrentAudioDriver() + " driver stopped the device");
    else if (silentNs > StalledAfterNs)
        loseDevice("the sound server has taken no sound for " + std::to_string(silentNs / 1'000'000) + " ms");
    else if (!busy() && nowNs() - m_lastSoundNs.load() > IdleCloseAfterNs)
        close();
}

// Every voice is told after the device has closed, so that its owner may take it off and play again; the
// next open finds the server that is there then.
void SdlAudioOutput::loseDevice(const std::string& reason) {
    std::vector<AudioSource*> sources;
    {
        const DeviceLock lock(m_device);
        sources = m_mixer.loseAll();
    }
    close();
    const std::string message = "The sound output was lost (" + reason + ")";
    for (AudioSource* source : sources)
        source->lost(message);
}

// The audio thread, with the device lock held. A device that SDL has marked stopped takes nothing more
// from the voices, although SDL still calls this to keep its own pace.
void SDLCALL SdlAudioOutput::fill(void* output, Uint8* stream, int length) noexcept {
    auto& self = *static_cast<SdlAudioOutput*>(output);
    auto* mix = reinterpret_cast<float*>(stream);
    const int frames = length / static_cast<int>(sizeof(float) * MixChannels);
    if (!self.m_feeding.load()) {
        std::fill(mix, mix + frames * MixChannels, 0.0f);
        return;
    }
    if (SDL_GetAudioDeviceStatus(self.m_callbackDevice.load()) == SDL_AUDIO_STOPPED) {
        std::fill(mix, mix + frames * MixChannels, 0.0f);
        self.m_deviceStopped.store(true);
        return;
    }
    const std::int64_t now = nowNs();
    self.m_lastCallbackNs.store(now);
    if (self.m_mixer.mix(mix, frames))
        self.m_lastSoundNs.store(now);
}
