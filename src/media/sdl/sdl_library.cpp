#include "media/sdl/sdl_library.h"

#include "toolkit/failure.h"

#include <QLibrary>
#include <string>

namespace {

template <typename Function> void resolve(QLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.resolve(name));
    if (function == nullptr)
        throw MediaFailure("There is no sound output: " + library.errorString().toStdString());
}

SdlLibrary load() {
    // The library that SDL 2 programs link to (libSDL2-2.0.so.0); it stays loaded for the rest of the run.
    QLibrary library("SDL2-2.0", 0);
    if (!library.load())
        throw MediaFailure("There is no sound output: " + library.errorString().toStdString());
    SdlLibrary functions{};
#define TUNEDECK_SDL_RESOLVE(name) resolve(library, "SDL_" #name, functions.name);
    TUNEDECK_SDL_FUNCTIONS(TUNEDECK_SDL_RESOLVE)
#undef TUNEDECK_SDL_RESOLVE
    return functions;
}

} // namespace

const SdlLibrary& sdl() {
    static const SdlLibrary functions = load();
    return functions;
}
