#include "media/sdl/sdl_library.h"

#include "toolkit/library_functions.h"

// The library that SDL 2 programs link to (libSDL2-2.0.so.0).
TUNEDECK_LOADED_LIBRARY(SdlLibrary, sdl, "SDL2-2.0", 0, "There is no sound output", "SDL_",
                        TUNEDECK_SDL_FUNCTIONS)
