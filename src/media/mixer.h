#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AudioSource;
class SdlVoice;

// The voices of the SDL output, mixed into one device stream whose frames it counts.
//
// Threads: mix() runs on the audio thread, everything else on the event thread; the owner keeps the two
// apart (SDL's device lock, which mix() runs under), except handedOut(), which may be read at any time.
class Mixer {
public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Makes room for mixes of up to `frames` frames; called before the device runs, never during a mix.
    void reserve(int frames);
    // A new device stream: its frames are counted from 0 again.
    void restartCount() { m_handedOut.store(0, std::memory_order_release); }

    // Takes in a voice, held until release().
    void add(std::unique_ptr<SdlVoice> voice);
    void release(const AudioSource& source);
    void setPaused(const AudioSource& source, bool paused);
    // Takes the source's voice out, for the caller to destroy outside the lock; null when it has none.
    std::unique_ptr<SdlVoice> remove(const AudioSource& source);
    // Every voice goes silent for good; returns their sources.
    std::vector<AudioSource*> loseAll();
    // Some voice sounds, or is held and about to.
    bool busy() const;

    // Fills `out` with `frames` frames of the voices' sound in the mix format; returns whether any voice
    // gave a frame.
    bool mix(float* out, int frames) noexcept;
    // Frames of the device stream handed out since it started.
    std::int64_t handedOut() const { return m_handedOut.load(std::memory_order_acquire); }

private:
    SdlVoice* find(const AudioSource& source) const;

    std::vector<std::unique_ptr<SdlVoice>> m_voices;
    std::vector<float> m_scratch;
    std::atomic<std::int64_t> m_handedOut{0};
};
