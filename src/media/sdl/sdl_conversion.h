#pragma once

#include <SDL2/SDL_audio.h>

// The format every lane is mixed in, and the SDL output opens its device with: SDL converts from there
// to whatever the sound server takes. A play on the output runs at MixRate: the feeder converts the
// file's sound to it.
inline constexpr int MixRate = 44100;
inline constexpr int MixChannels = 2;
inline constexpr SDL_AudioFormat MixFormat = AUDIO_F32SYS;
