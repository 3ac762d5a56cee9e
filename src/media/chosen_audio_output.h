#pragma once

#include "media/timeline/audio_output.h"

#include <functional>
#include <memory>

// The output the program plays through, chosen when a lane first needs sound: the pulse output where a
// pulse server answers (pulseServerAnswers()) and SDL_AUDIODRIVER names none of SDL's drivers without a
// sound card (dummy, disk), the SDL output otherwise. The choice then holds for the
// program's life. Event thread only.
class ChosenAudioOutput final : public AudioOutput {
public:
    ChosenAudioOutput();
    ~ChosenAudioOutput() override;

    std::unique_ptr<AudioLane> openLane(const std::string& name, AudioLane::Listener& listener) override;

    // The chosen output, choosing it at the first call.
    AudioOutput& chosen();

private:
    std::unique_ptr<AudioOutput> m_chosen;
};
