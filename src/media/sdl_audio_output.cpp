#include "media/sdl_audio_output.h"

#include "media/sdl_voice.h"
#include "toolkit/failure.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstring>

namespace {

constexpr int WantedRate = 44100;
// 10 ms a buffer: short enough for a prompt start and an exact pause between songs.
constexpr int BufferFrames = WantedRate / 100;

// Holds SDL's device lock for one scope.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : m_device(device) { SDL_LockAudioDevice(m_device); }
    ~DeviceLock() { SDL_UnlockAudioDevice(m_device); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID m_device;
};

} // namespace

SdlAudioOutput::SdlAudioOutput() = default;

// Closing the device stops the callback before the voices it reads from go.
SdlAudioOutput::~SdlAudioOutput() {
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    m_voices.clear();
    if (m_initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    wanted.freq = WantedRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = BufferFrames;
    wanted.callback = &SdlAudioOutput::fill;
    wanted.userdata = this;
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &m_spec,
                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (m_device == 0)
        throw MediaFailure(std::string("The sound output cannot be opened: ") + SDL_GetError());
    m_scratch.resize(static_cast<std::size_t>(m_spec.samples) * m_spec.channels);
}

void SdlAudioOutput::add(AudioSource& source) {
    if (m_device == 0)
        open();
    auto voice = std::make_unique<SdlVoice>(source, m_spec);
    {
        const DeviceLock lock(m_device);
        m_voices.push_back(std::move(voice));
    }
    updateDevicePause();
}

void SdlAudioOutput::setPaused(AudioSource& source, bool paused) {
    if (m_device == 0)
        return;
    {
        const DeviceLock lock(m_device);
        for (const auto& voice : m_voices)
            if (&voice->source() == &source)
                voice->paused = paused;
    }
    updateDevicePause();
}

void SdlAudioOutput::remove(AudioSource& source) {
    if (m_device == 0)
        return;
    std::vector<std::unique_ptr<SdlVoice>> gone;
    {
        const DeviceLock lock(m_device);
        const auto from = std::stable_partition(
            m_voices.begin(), m_voices.end(), [&](const auto& voice) { return &voice->source() != &source; });
        std::move(from, m_voices.end(), std::back_inserter(gone));
        m_voices.erase(from, m_voices.end());
    }
    updateDevicePause();
}

bool SdlAudioOutput::running() const {
    return m_device != 0 && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_PLAYING;
}

void SdlAudioOutput::updateDevicePause() {
    bool sounding = false;
    {
        const DeviceLock lock(m_device);
        sounding = std::any_of(m_voices.begin(), m_voices.end(),
                               [](const auto& voice) { return voice->sounding(); });
    }
    SDL_PauseAudioDevice(m_device, sounding ? 0 : 1);
}

// The audio thread, with the device lock held.
void SDLCALL SdlAudioOutput::fill(void* output, Uint8* stream, int length) noexcept {
    auto& self = *static_cast<SdlAudioOutput*>(output);
    auto* mix = reinterpret_cast<float*>(stream);
    std::memset(stream, 0, static_cast<std::size_t>(length));
    const int frames = length / static_cast<int>(sizeof(float) * self.m_spec.channels);
    for (int done = 0; done < frames; done += self.m_spec.samples) {
        const int part = std::min<int>(frames - done, self.m_spec.samples);
        for (const auto& voice : self.m_voices)
            if (voice->sounding())
                voice->mixInto(mix + done * self.m_spec.channels, part, self.m_scratch.data());
    }
}
