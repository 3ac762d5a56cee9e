#include "media/decode/sndfile_library.h"

#include "toolkit/library_functions.h"

// The library that libsndfile programs link to (libsndfile.so.1).
TUNEDECK_LOADED_LIBRARY(SndfileLibrary, sndfile, "sndfile", 1, "Sound files cannot be read", "sf_",
                        TUNEDECK_SNDFILE_FUNCTIONS)
