// The libpulse functions the pulse output calls, defined here so that the program does not link libpulse:
// each opens the library on its first call and then calls the library's own function. libpulse brings
// libsndfile and through it the FLAC, Ogg, Vorbis, Opus, MPEG and LAME libraries, and loading them at
// start-up made every start slower, also those that never sound. A libpulse function that the output
// calls without a line here is an undefined reference when the program is linked; a line whose
// parameters differ from the library's header does not compile.
#include "toolkit/library_functions.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

namespace {

// The library that libpulse programs link to (libpulse.so.0).
LibraryFunctions& libpulse() {
    static LibraryFunctions library("pulse", 0, "The PulseAudio client library cannot be loaded");
    return library;
}

} // namespace

#define TUNEDECK_PULSE_FUNCTION(...) TUNEDECK_FORWARDED_FUNCTION(libpulse, __VA_ARGS__)

// clang-format off
TUNEDECK_PULSE_FUNCTION(int, pa_context_connect, (pa_context* c, const char* server, pa_context_flags_t flags, const pa_spawn_api* api), (c, server, flags, api))
TUNEDECK_PULSE_FUNCTION(void, pa_context_disconnect, (pa_context* c), (c))
TUNEDECK_PULSE_FUNCTION(int, pa_context_errno, (const pa_context* c), (c))
TUNEDECK_PULSE_FUNCTION(pa_operation*, pa_context_get_server_info, (pa_context* c, pa_server_info_cb_t cb, void* userdata), (c, cb, userdata))
TUNEDECK_PULSE_FUNCTION(pa_context_state_t, pa_context_get_state, (const pa_context* c), (c))
TUNEDECK_PULSE_FUNCTION(pa_context*, pa_context_new_with_proplist, (pa_mainloop_api* mainloop, const char* name, const pa_proplist* proplist), (mainloop, name, proplist))
TUNEDECK_PULSE_FUNCTION(void, pa_context_set_state_callback, (pa_context* c, pa_context_notify_cb_t cb, void* userdata), (c, cb, userdata))
TUNEDECK_PULSE_FUNCTION(void, pa_context_unref, (pa_context* c), (c))
TUNEDECK_PULSE_FUNCTION(timeval*, pa_gettimeofday, (timeval* tv), (tv))
TUNEDECK_PULSE_FUNCTION(void, pa_operation_cancel, (pa_operation* o), (o))
TUNEDECK_PULSE_FUNCTION(pa_operation_state_t, pa_operation_get_state, (const pa_operation* o), (o))
TUNEDECK_PULSE_FUNCTION(void, pa_operation_unref, (pa_operation* o), (o))
TUNEDECK_PULSE_FUNCTION(void, pa_proplist_free, (pa_proplist* p), (p))
TUNEDECK_PULSE_FUNCTION(pa_proplist*, pa_proplist_new, (), ())
TUNEDECK_PULSE_FUNCTION(int, pa_proplist_sets, (pa_proplist* p, const char* key, const char* value), (p, key, value))
TUNEDECK_PULSE_FUNCTION(int, pa_stream_begin_write, (pa_stream* p, void** data, size_t* nbytes), (p, data, nbytes))
TUNEDECK_PULSE_FUNCTION(int, pa_stream_cancel_write, (pa_stream* p), (p))
TUNEDECK_PULSE_FUNCTION(int, pa_stream_connect_playback, (pa_stream* s, const char* dev, const pa_buffer_attr* attr, pa_stream_flags_t flags, const pa_cvolume* volume, pa_stream* sync_stream), (s, dev, attr, flags, volume, sync_stream))
TUNEDECK_PULSE_FUNCTION(pa_operation*, pa_stream_cork, (pa_stream* s, int b, pa_stream_success_cb_t cb, void* userdata), (s, b, cb, userdata))
TUNEDECK_PULSE_FUNCTION(int, pa_stream_disconnect, (pa_stream* s), (s))
TUNEDECK_PULSE_FUNCTION(pa_operation*, pa_stream_flush, (pa_stream* s, pa_stream_success_cb_t cb, void* userdata), (s, cb, userdata))
TUNEDECK_PULSE_FUNCTION(pa_context*, pa_stream_get_context, (const pa_stream* p), (p))
TUNEDECK_PULSE_FUNCTION(int, pa_stream_get_latency, (pa_stream* s, pa_usec_t* r_usec, int* negative), (s, r_usec, negative))
TUNEDECK_PULSE_FUNCTION(pa_stream_state_t, pa_stream_get_state, (const pa_stream* p), (p))
TUNEDECK_PULSE_FUNCTION(const pa_timing_info*, pa_stream_get_timing_info, (pa_stream* s), (s))
TUNEDECK_PULSE_FUNCTION(pa_stream*, pa_stream_new_with_proplist, (pa_context* c, const char* name, const pa_sample_spec* ss, const pa_channel_map* map, pa_proplist* p), (c, name, ss, map, p))
TUNEDECK_PULSE_FUNCTION(void, pa_stream_set_latency_update_callback, (pa_stream* p, pa_stream_notify_cb_t cb, void* userdata), (p, cb, userdata))
TUNEDECK_PULSE_FUNCTION(void, pa_stream_set_state_callback, (pa_stream* s, pa_stream_notify_cb_t cb, void* userdata), (s, cb, userdata))
TUNEDECK_PULSE_FUNCTION(void, pa_stream_set_write_callback, (pa_stream* p, pa_stream_request_cb_t cb, void* userdata), (p, cb, userdata))
TUNEDECK_PULSE_FUNCTION(void, pa_stream_unref, (pa_stream* s), (s))
TUNEDECK_PULSE_FUNCTION(pa_operation*, pa_stream_update_timing_info, (pa_stream* p, pa_stream_success_cb_t cb, void* userdata), (p, cb, userdata))
TUNEDECK_PULSE_FUNCTION(size_t, pa_stream_writable_size, (const pa_stream* p), (p))
TUNEDECK_PULSE_FUNCTION(int, pa_stream_write, (pa_stream* p, const void* data, size_t nbytes, pa_free_cb_t free_cb, int64_t offset, pa_seek_mode_t seek), (p, data, nbytes, free_cb, offset, seek))
TUNEDECK_PULSE_FUNCTION(const char*, pa_strerror, (int error), (error))
TUNEDECK_PULSE_FUNCTION(void, pa_threaded_mainloop_free, (pa_threaded_mainloop* m), (m))
TUNEDECK_PULSE_FUNCTION(pa_mainloop_api*, pa_threaded_mainloop_get_api, (pa_threaded_mainloop* m), (m))
TUNEDECK_PULSE_FUNCTION(void, pa_threaded_mainloop_lock, (pa_threaded_mainloop* m), (m))
TUNEDECK_PULSE_FUNCTION(pa_threaded_mainloop*, pa_threaded_mainloop_new, (), ())
TUNEDECK_PULSE_FUNCTION(void, pa_threaded_mainloop_set_name, (pa_threaded_mainloop* m, const char* name), (m, name))
TUNEDECK_PULSE_FUNCTION(int, pa_threaded_mainloop_start, (pa_threaded_mainloop* m), (m))
TUNEDECK_PULSE_FUNCTION(void, pa_threaded_mainloop_stop, (pa_threaded_mainloop* m), (m))
TUNEDECK_PULSE_FUNCTION(void, pa_threaded_mainloop_unlock, (pa_threaded_mainloop* m), (m))
TUNEDECK_PULSE_FUNCTION(timeval*, pa_timeval_add, (timeval* tv, pa_usec_t v), (tv, v))
TUNEDECK_PULSE_FUNCTION(pa_usec_t, pa_timeval_age, (const timeval* tv), (tv))
// clang-format on
#undef TUNEDECK_PULSE_FUNCTION
