#include "media/sdl/sdl_audio_output.h"

#include "media/sdl/sdl_conversion.h"
#include "media/sdl/sdl_lane.h"
#include "media/sdl/sdl_library.h"
#include "media/timeline/lane_timeline.h"
#include "toolkit/failure.h"

#include <algorithm>
#include <string>

namespace {

// The device buffer, the frames the callback is asked for at a time, and so the most by which a cut
// comes late. The program plays through a pulse server's own protocol wherever one answers, so SDL's
// PulseAudio driver meets one only when it came after the program looked; it buffers one device buffer.
// - SDL's PipeWire driver runs the server's whole graph at the device buffer, so the buffer itself must be
//   long enough not to drop out; so must ALSA's.
// - The dummy and disk drivers have no listener: a long buffer wakes their thread least.
int bufferFramesFor(const char* driver) {
    const std::string name = driver != nullptr ? driver : "";
    if (name == "pipewire" || name == "alsa")
        return 512;
    return 1024;
}

constexpr auto WatchInterval = std::chrono::milliseconds(200);
constexpr auto OpeningPollInterval = std::chrono::milliseconds(10);
// A command waits this long for an open to answer, so that a failure to open is its own failure; a later
// answer comes through the watch.
constexpr auto OpenAnswerWait = std::chrono::milliseconds(80);
// Far longer than any open takes (up to 50 ms on PipeWire here), short enough not to pass for a hang.
constexpr auto OpenTimeout = std::chrono::seconds(2);
// No callback for this long while the device runs: its sound server has stopped taking sound. Normal gaps
// between callbacks stay below 140 ms even with 4096-frame buffers.
constexpr std::int64_t StalledAfterNs = 500'000'000;
// Until the first callback: a sink waking from suspend takes its time to ask for sound.
constexpr std::int64_t FirstCallbackWithinNs = 2'000'000'000;
// A new output waits this long for the devices of the one before to close, before it starts SDL again.
constexpr auto SettleWait = std::chrono::seconds(2);

// SDL_QuitSubSystem calls that an output gone could not make while its devices still closed.
int owedQuits = 0;

void startSdl() {
    if (owedQuits > 0 && SdlDevices::settle(SettleWait))
        for (; owedQuits > 0; --owedQuits)
            sdl().QuitSubSystem(SDL_INIT_AUDIO);
    // SDL would otherwise take SIGINT and SIGTERM for itself and the program would not end on them.
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw MediaFailure(std::string("There is no sound output: ") + sdl().GetError());
}

} // namespace

std::uint32_t SdlAudioOutput::lockMixing() const {
    if (m_device != 0)
        sdl().LockAudioDevice(m_device);
    return m_device;
}

void SdlAudioOutput::unlockMixing(std::uint32_t device) const {
    if (device != 0)
        sdl().UnlockAudioDevice(device);
}

void SdlAudioOutput::addStrip(LaneTimeline& timeline, AudioLane::Listener& listener) {
    const Guard guard(*this);
    m_mixer.add(timeline, listener);
}

void SdlAudioOutput::removeStrip(const LaneTimeline& timeline) {
    const Guard guard(*this);
    m_mixer.remove(timeline);
}

SdlAudioOutput::SdlAudioOutput(std::chrono::milliseconds idleClose) : m_idleClose(idleClose) {
    QObject::connect(&m_watch, &QTimer::timeout, &m_context, [this] { watch(); });
}

// The device stops calling back before the lanes it reads go; SDL quits once its devices are closed, or
// when the next output starts.
SdlAudioOutput::~SdlAudioOutput() {
    close();
    m_devices.finish();
    if (m_initialised && SdlDevices::settle(std::chrono::milliseconds(0)))
        sdl().QuitSubSystem(SDL_INIT_AUDIO);
    else if (m_initialised)
        ++owedQuits;
}

std::unique_ptr<AudioLane> SdlAudioOutput::openLane(const std::string&, AudioLane::Listener& listener) {
    SdlLaneHost& host = *this;
    return std::make_unique<SdlLane>(host, listener);
}

std::int64_t SdlAudioOutput::nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch())
        .count();
}

void SdlAudioOutput::needSound() {
    if (m_device != 0 || m_opening)
        return;
    if (!m_initialised) {
        startSdl();
        m_initialised = true;
        m_bufferFrames = bufferFramesFor(sdl().GetCurrentAudioDriver());
    }
    SDL_AudioSpec wanted{};
    wanted.freq = MixRate;
    wanted.format = MixFormat;
    wanted.channels = MixChannels;
    wanted.samples = static_cast<Uint16>(m_bufferFrames);
    wanted.callback = &SdlAudioOutput::fill;
    wanted.userdata = this;
    m_mixer.reserve(m_bufferFrames);
    m_openStarted = SteadyClock::now();
    const SdlDevices::Answer answer = m_devices.open(wanted, OpenAnswerWait);
    switch (answer.state) {
    case SdlDevices::Answer::State::Opened:
        start(answer.device);
        return;
    case SdlDevices::Answer::State::Failed:
        throw MediaFailure("The sound output cannot be opened: " + answer.failure);
    case SdlDevices::Answer::State::Opening:
        m_opening = true;
        m_watch.start(OpeningPollInterval);
        return;
    }
}

void SdlAudioOutput::start(SDL_AudioDeviceID device) {
    m_opening = false;
    m_deviceStopped.store(false);
    m_startedNs = nowNs();
    m_lastCallbackNs.store(0);
    m_lastSoundNs.store(m_startedNs);
    m_callbackDevice.store(device);
    m_feeding.store(true);
    m_device = device;
    m_running = false;
    m_watch.start(WatchInterval);
}

void SdlAudioOutput::run() {
    if (m_device != 0 && !m_running)
        sdl().PauseAudioDevice(m_device, 0);
    m_running = m_device != 0;
}

void SdlAudioOutput::close() {
    m_watch.stop();
    if (m_opening) {
        m_devices.abandon();
        m_opening = false;
    }
    if (m_device == 0)
        return;
    {
        const Guard guard(*this);
        m_feeding.store(false);
    }
    m_devices.close(m_device);
    m_device = 0;
}

bool SdlAudioOutput::hasSoundAhead() const {
    const Guard guard(*this);
    return m_mixer.hasSoundAhead();
}

void SdlAudioOutput::watchOpening() {
    const SdlDevices::Answer answer = m_devices.answer();
    switch (answer.state) {
    case SdlDevices::Answer::State::Opened:
        start(answer.device);
        run();
        return;
    case SdlDevices::Answer::State::Failed:
        loseDevice("it cannot be opened: " + answer.failure);
        return;
    case SdlDevices::Answer::State::Opening:
        if (SteadyClock::now() - m_openStarted > OpenTimeout)
            loseDevice("the sound server does not answer");
        return;
    }
}

void SdlAudioOutput::watch() {
    if (m_opening)
        return watchOpening();
    const std::int64_t now = nowNs();
    const std::int64_t lastCallback = m_lastCallbackNs.load();
    if (m_deviceStopped.load())
        loseDevice(std::string("SDL's ") + sdl().GetCurrentAudioDriver() + " driver stopped the device");
    else if (lastCallback == 0 && now - m_startedNs > FirstCallbackWithinNs)
        loseDevice("the sound server has not asked for sound since the device opened");
    else if (lastCallback != 0 && now - lastCallback > StalledAfterNs)
        loseDevice("the sound server has taken no sound for " +
                   std::to_string((now - lastCallback) / 1'000'000) + " ms");
    else if (!hasSoundAhead() && now - m_lastSoundNs.load() > m_idleClose.count() * 1'000'000)
        close();
}

// The lanes are told after the device has closed, so that their owners may play again at once; the next
// open finds the server that is there then.
void SdlAudioOutput::loseDevice(const std::string& reason) {
    std::vector<AudioLane::Listener*> listeners;
    {
        const Guard guard(*this);
        listeners = m_mixer.loseAll();
    }
    close();
    const std::string message = "The sound output was lost (" + reason + ")";
    for (AudioLane::Listener* listener : listeners)
        listener->lost(message);
}

// The audio thread, with the device lock held. A device that SDL has marked stopped takes nothing more
// from the lanes, although SDL still calls this to keep its own pace.
void SDLCALL SdlAudioOutput::fill(void* output, Uint8* stream, int length) noexcept {
    auto& self = *static_cast<SdlAudioOutput*>(output);
    auto* mix = reinterpret_cast<float*>(stream);
    const int frames = length / static_cast<int>(sizeof(float) * MixChannels);
    if (!self.m_feeding.load()) {
        std::fill(mix, mix + frames * MixChannels, 0.0f);
        return;
    }
    if (sdl().GetAudioDeviceStatus(self.m_callbackDevice.load()) == SDL_AUDIO_STOPPED) {
        std::fill(mix, mix + frames * MixChannels, 0.0f);
        self.m_deviceStopped.store(true);
        return;
    }
    const std::int64_t now = nowNs();
    self.m_lastCallbackNs.store(now);
    if (self.m_mixer.mix(mix, frames))
        self.m_lastSoundNs.store(now);
}
