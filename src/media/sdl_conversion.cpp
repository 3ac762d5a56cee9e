#include "media/sdl_conversion.h"

#include <SDL2/SDL_error.h>

namespace {

// Rates up to this one are converted by any SDL 2 (it refuses only rates in the megahertz), so asking
// its converter is left for rates beyond: opening a file, which Count does for every song, stays a header
// read.
constexpr int CommonRatesUpTo = 768000;

} // namespace

std::string sdlConversionRefusal(int channels, int sampleRate) {
    if (channels >= 1 && channels <= 8 && sampleRate > 0 && sampleRate <= CommonRatesUpTo)
        return {};
    SDL_AudioStream* stream = SDL_NewAudioStream(MixFormat, static_cast<Uint8>(channels), sampleRate,
                                                 MixFormat, MixChannels, MixRate);
    if (stream == nullptr)
        return SDL_GetError();
    SDL_FreeAudioStream(stream);
    return {};
}
