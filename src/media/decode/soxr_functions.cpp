// The libsoxr functions the rate converter calls, defined here so that the program does not link libsoxr:
// each opens the library on its first call and then calls the library's own function. libsoxr brings the
// OpenMP runtime, and a start needs neither before a song's rate is converted. A libsoxr function that the
// converter calls without a line here is an undefined reference when the program is linked.
#include "toolkit/library_functions.h"

#include <soxr.h>

namespace {

// The library that libsoxr programs link to (libsoxr.so.0).
LibraryFunctions& libsoxr() {
    static LibraryFunctions library("soxr", 0, "The rate converter cannot be loaded");
    return library;
}

} // namespace

#define TUNEDECK_SOXR_FUNCTION(...) TUNEDECK_FORWARDED_FUNCTION(libsoxr, __VA_ARGS__)

// clang-format off
TUNEDECK_SOXR_FUNCTION(soxr_quality_spec_t, soxr_quality_spec, (unsigned long recipe, unsigned long flags), (recipe, flags))
TUNEDECK_SOXR_FUNCTION(soxr_t, soxr_create, (double inputRate, double outputRate, unsigned channels, soxr_error_t* error, const soxr_io_spec_t* io, const soxr_quality_spec_t* quality, const soxr_runtime_spec_t* runtime), (inputRate, outputRate, channels, error, io, quality, runtime))
TUNEDECK_SOXR_FUNCTION(void, soxr_delete, (soxr_t resampler), (resampler))
TUNEDECK_SOXR_FUNCTION(soxr_error_t, soxr_process, (soxr_t resampler, soxr_in_t in, size_t inLength, size_t* inDone, soxr_out_t out, size_t outLength, size_t* outDone), (resampler, in, inLength, inDone, out, outLength, outDone))
// clang-format on
#undef TUNEDECK_SOXR_FUNCTION
