#pragma once

#include <sndfile.h>

// The libsndfile functions the media engine calls, loaded the first time a sound file is opened instead of
// when the program starts: libsndfile brings the FLAC, Ogg, Vorbis, Opus, MPEG and LAME libraries with it,
// and loading them at start-up made every start slower.
// clang-format off
#define TUNEDECK_SNDFILE_FUNCTIONS(function) \
    function(close) \
    function(command) \
    function(error) \
    function(error_number) \
    function(open_virtual) \
    function(readf_float) \
    function(readf_short) \
    function(seek) \
    function(strerror)
// clang-format on

// sf_name as sndfile().name.
struct SndfileLibrary {
#define TUNEDECK_SNDFILE_POINTER(name) decltype(&sf_##name) name;
    TUNEDECK_SNDFILE_FUNCTIONS(TUNEDECK_SNDFILE_POINTER)
#undef TUNEDECK_SNDFILE_POINTER
};

// libsndfile, loaded on the first call from any thread. Throws MediaFailure when it cannot be loaded; the
// next call tries again.
const SndfileLibrary& sndfile();
