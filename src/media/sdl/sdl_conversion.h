#pragma once

#include <SDL2/SDL_audio.h>
#include <string>

// The format every lane is mixed in, and the SDL output opens its device with: SDL converts from there
// to whatever the sound server takes.
inline constexpr int MixRate = 44100;
inline constexpr int MixChannels = 2;
inline constexpr SDL_AudioFormat MixFormat = AUDIO_F32SYS;

// Empty when SDL's converter takes float sound of `channels` (1 to 8) at `sampleRate` into the mix
// format; otherwise SDL's reason.
std::string sdlConversionRefusal(int channels, int sampleRate);
