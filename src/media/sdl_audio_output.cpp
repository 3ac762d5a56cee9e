#include "media/sdl_audio_output.h"

#include "media/audio_source.h"
#include "media/sdl_conversion.h"
#include "media/sdl_voice.h"
#include "toolkit/failure.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Frames the callback is asked for at a time: the granularity at which a song's end and the next one's
// start are handed out, and so the most by which a pause can come out too long.
constexpr int BufferFrames = 256;
constexpr auto WatchInterval = std::chrono::milliseconds(250);
// No callback for this long while the device runs: its sound server has stopped taking sound.
constexpr std::int64_t StalledAfterNs = 600'000'000;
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

// Closing the device stops the callback before the voices it reads from go.
SdlAudioOutput::~SdlAudioOutput() {
    close();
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
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            throw MediaFailure(std::string("There is no sound output: ") + SDL_GetError());
        m_initialised = true;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = MixRate;
    wanted.format = MixFormat;
    wanted.channels = MixChannels;
    wanted.samples = getenv("TD_SAMPLES") ? atoi(getenv("TD_SAMPLES")) : BufferFrames;
    wanted.callback = &SdlAudioOutput::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to what the server takes, and the mix keeps one format.
    m_mixer.reserve(wanted.samples);
    m_mixer.restartCount();
    m_anchor.reset();
    m_deviceStopped.store(false);
    const std::int64_t now = nowNs();
    m_lastCallbackNs.store(now);
    m_lastSoundNs.store(now);
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0)
        throw MediaFailure(std::string("The sound output cannot be opened: ") + SDL_GetError());
    SDL_PauseAudioDevice(m_device, 0);
    m_watch.start();
}

void SdlAudioOutput::close() {
    m_watch.stop();
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_anchor.reset();
}

void SdlAudioOutput::add(AudioSource& source) {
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
    if (getenv("TD_DEBUG")) fprintf(stderr, "add: handedOut=%lld start=%lld anchor=%lld\n", (long long)m_mixer.handedOut(), (long long)startFrame, m_anchor ? (long long)m_anchor->frame : -1LL);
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
    if (getenv("TD_DEBUG") && gone) fprintf(stderr, "remove: handedOut=%lld drained=%d end=%lld\n", (long long)m_mixer.handedOut(), gone->drained(), (long long)gone->endFrame());
    if (gone && gone->drained() && m_device != 0)
        m_anchor = Anchor{gone->endFrame(), SteadyClock::now()};
}

bool SdlAudioOutput::busy() const {
    const DeviceLock lock(m_device);
    return m_mixer.busy();
}

void SdlAudioOutput::watch() {
    const std::int64_t now = nowNs();
    if (m_deviceStopped.load())
        loseDevice(std::string("SDL's ") + SDL_GetCurrentAudioDriver() + " driver stopped the device");
    else if (now - m_lastCallbackNs.load() > StalledAfterNs)
        loseDevice("the sound server has taken no sound for " +
                   std::to_string((now - m_lastCallbackNs.load()) / 1'000'000) + " ms");
    else if (!busy() && now - m_lastSoundNs.load() > IdleCloseAfterNs)
        close();
}

// Every voice is told, after the device has closed, so that its owner may take it off and play again.
void SdlAudioOutput::loseDevice(const std::string& reason) {
    std::vector<AudioSource*> sources;
    {
        const DeviceLock lock(m_device);
        sources = m_mixer.loseAll();
    }
    close();
    // The driver is started again with the next device, so that it finds the server that is there then.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_initialised = false;
    const std::string message = "The sound output was lost (" + reason + ")";
    for (AudioSource* source : sources)
        source->lost(message);
}

// The audio thread, with the device lock held. A device that SDL has marked stopped takes nothing more from
// the voices, although SDL still calls this to keep its own pace.
void SDLCALL SdlAudioOutput::fill(void* output, Uint8* stream, int length) noexcept {
    auto& self = *static_cast<SdlAudioOutput*>(output);
    const std::int64_t now = nowNs();
    self.m_lastCallbackNs.store(now);
    const int frames = length / static_cast<int>(sizeof(float) * MixChannels);
    auto* mix = reinterpret_cast<float*>(stream);
    if (SDL_GetAudioDeviceStatus(self.m_device) == SDL_AUDIO_STOPPED) {
        std::fill(mix, mix + frames * MixChannels, 0.0f);
        self.m_deviceStopped.store(true);
        return;
    }
    if (self.m_mixer.mix(mix, frames))
        self.m_lastSoundNs.store(now);
}
