#include "media/sdl/sdl_conversion.h"

#include "media/sdl/sdl_library.h"

namespace {

// Rates up to this one are converted by any SDL 2, so asking its converter is left for rates beyond:
// opening a file, which Count does for every song, stays a header read.
constexpr int CommonRatesUpTo = 768000;
// SDL 2.26 takes rates up to about 4.19 MHz; beyond, its converter's own arithmetic overflows before it
// can refuse, so it is not asked.
constexpr int HighestRate = 4'000'000;

} // namespace

std::string sdlConversionRefusal(int channels, int sampleRate) {
    if (channels >= 1 && channels <= 8 && sampleRate > 0 && sampleRate <= CommonRatesUpTo)
        return {};
    if (sampleRate > HighestRate)
        return "the rate is above " + std::to_string(HighestRate) + " Hz";
    SDL_AudioStream* stream = sdl().NewAudioStream(MixFormat, static_cast<Uint8>(channels), sampleRate,
                                                   MixFormat, MixChannels, MixRate);
    if (stream == nullptr)
        return sdl().GetError();
    sdl().FreeAudioStream(stream);
    return {};
}
