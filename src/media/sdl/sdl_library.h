#pragma once

#include <SDL2/SDL.h>

// The SDL functions the media engine calls, loaded the first time one is needed instead of when the
// program starts: SDL brings the X11, Wayland, ALSA and PulseAudio client libraries with it, and loading
// them at start-up made every start slower, also those that never sound.
// clang-format off
#define TUNEDECK_SDL_FUNCTIONS(function) \
    function(CloseAudioDevice) \
    function(GetAudioDeviceStatus) \
    function(GetCurrentAudioDriver) \
    function(GetError) \
    function(InitSubSystem) \
    function(LockAudioDevice) \
    function(OpenAudioDevice) \
    function(PauseAudioDevice) \
    function(QuitSubSystem) \
    function(SetHint) \
    function(UnlockAudioDevice)
// clang-format on

// SDL_name as sdl().name.
struct SdlLibrary {
#define TUNEDECK_SDL_POINTER(name) decltype(&SDL_##name) name;
    TUNEDECK_SDL_FUNCTIONS(TUNEDECK_SDL_POINTER)
#undef TUNEDECK_SDL_POINTER
};

// SDL, loaded on the first call from any thread. Throws MediaFailure when it cannot be loaded; the next call
// tries again.
const SdlLibrary& sdl();
