#pragma once

#include "media/audio_output.h"

#include <cstdint>
#include <string>
#include <vector>

// An ideal sound device that the test drives: sound passes only when advance() is called, on the calling
// thread, so playback tests never wait for time to pass (only, briefly, for a source's decoder). It checks
// its callers as a real device cannot: a source added twice, paused or removed while not added, or still
// added when the output goes, fails the running test at once.
class ManualAudio : public AudioOutput {
public:
    ~ManualAudio() override;

    void add(AudioSource& source) override;
    void setPaused(AudioSource& source, bool paused) override;
    void remove(AudioSource& source) override;

    // Lets `milliseconds` of sound pass: every sounding source hands out that much of its sound at its own
    // rate; one that runs out ends (its notice then comes through the event loop).
    void advance(std::int64_t milliseconds);
    // Sources added that are neither paused nor ended.
    int sounding() const;
    // Not empty: add() fails with this text, as when there is no sound output.
    std::string failure;
    // The sound device goes away: every added source is told, as a real output tells them.
    void lose(const std::string& reason);

private:
    struct Voice {
        AudioSource* source;
        bool paused = false;
        bool ended = false;
        std::int64_t elapsedMs = 0;
        std::int64_t framesOut = 0;
    };
    Voice* find(const AudioSource& source);
    void pull(Voice& voice, std::int64_t frames);

    std::vector<Voice> m_voices;
    std::vector<float> m_buffer;
};
