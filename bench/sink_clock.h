#pragma once

// When sound reaches a PulseAudio (or pipewire-pulse) sink: a recorder of its monitor, each frame put at the
// time the sink rendered it by the latency the server reports for the recording (see read()). PipeWire runs
// its whole graph at the shortest quantum any stream asks for, so a recorder in small fragments sets the pace
// of the program's stream too: the figures that count are measured with fragments no smaller than the
// program's requests, and the server's own timing places the frames within a fragment.
//
// Not the simple API: it reports a recording's latency below zero, as a monitor's is whenever its sink holds
// frames mixed and not yet rendered, as zero, which puts those frames before their time, even before the
// command that made them.
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

class SinkClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Records `source` (stereo s16 at `rate`) in fragments of `fragmentMs` from now on; throws when it
    // cannot connect. Connect it before the program's sound output sets up its own library defaults.
    SinkClock(const std::string& source, int rate, int fragmentMs) : m_rate(rate) {
        const std::string failure = connect(source, fragmentMs);
        if (!failure.empty()) {
            close();
            throw std::runtime_error("cannot record the sink: " + failure);
        }
    }
    ~SinkClock() { close(); }
    SinkClock(const SinkClock&) = delete;
    SinkClock& operator=(const SinkClock&) = delete;

    // The time the first frame that is not silent since the last reset() was rendered; waits up to `timeout`
    // for it, and throws with `what` when none came.
    TimePoint soundAfter(std::chrono::milliseconds timeout, const std::string& what) {
        return awaitStamp(m_firstSoundNs, timeout, what);
    }
    // Forgets the sound heard so far.
    void reset() { m_firstSoundNs.store(0); }

    // The time the first silent frame was rendered since watchSilence(), or the first frame of a counter
    // song (see writeCounterSong) at or after its frame `frame` since watchCounter(frame); throws with
    // `what` when none came within `timeout`.
    void watchSilence() { m_firstSilenceNs.store(0); }
    void watchCounter(std::int64_t frame) {
        m_counterFrom.store(frame);
        m_firstCounterNs.store(0);
    }
    TimePoint silenceAfter(std::chrono::milliseconds timeout, const std::string& what) {
        return awaitStamp(m_firstSilenceNs, timeout, what);
    }
    TimePoint counterAfter(std::chrono::milliseconds timeout, const std::string& what) {
        return awaitStamp(m_firstCounterNs, timeout, what);
    }

private:
    // Connects the recording on a loop thread of its own; what went wrong, or empty.
    std::string connect(const std::string& source, int fragmentMs) {
        m_loop = pa_threaded_mainloop_new();
        if (m_loop == nullptr || pa_threaded_mainloop_start(m_loop) < 0)
            return "no loop for the recording";
        pa_threaded_mainloop_lock(m_loop);
        const std::string failure = connectLocked(source, fragmentMs);
        pa_threaded_mainloop_unlock(m_loop);
        return failure;
    }
    std::string connectLocked(const std::string& source, int fragmentMs) {
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "tunedeck-bench");
        pa_context_set_state_callback(m_context, &SinkClock::wake, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return pa_strerror(pa_context_errno(m_context));
        for (pa_context_state_t state; (state = pa_context_get_state(m_context)) != PA_CONTEXT_READY;) {
            if (!PA_CONTEXT_IS_GOOD(state))
                return pa_strerror(pa_context_errno(m_context));
            pa_threaded_mainloop_wait(m_loop);
        }
        const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(m_rate), 2};
        m_stream = pa_stream_new(m_context, "sink clock", &format, nullptr);
        if (m_stream == nullptr)
            return pa_strerror(pa_context_errno(m_context));
        pa_stream_set_state_callback(m_stream, &SinkClock::wake, this);
        pa_stream_set_read_callback(m_stream, &SinkClock::readable, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize = static_cast<std::uint32_t>(m_rate * fragmentMs / 1000 * 4);
        // The simple API's flags: the server sizes the source's latency to the fragments, so that it sets the
        // same pace, and the library estimates the latency between the reports it asks for.
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_record(m_stream, source.c_str(), &attributes, flags) < 0)
            return pa_strerror(pa_context_errno(m_context));
        for (pa_stream_state_t state; (state = pa_stream_get_state(m_stream)) != PA_STREAM_READY;) {
            if (!PA_STREAM_IS_GOOD(state))
                return pa_strerror(pa_context_errno(m_context));
            pa_threaded_mainloop_wait(m_loop);
        }
        return {};
    }
    void close() {
        if (m_loop != nullptr)
            pa_threaded_mainloop_stop(m_loop);
        if (m_stream != nullptr) {
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        if (m_context != nullptr) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop != nullptr)
            pa_threaded_mainloop_free(m_loop);
    }
    static void wake(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<SinkClock*>(self)->m_loop, 0);
    }
    static void wake(pa_stream*, void* self) {
        pa_threaded_mainloop_signal(static_cast<SinkClock*>(self)->m_loop, 0);
    }
    static void readable(pa_stream* stream, std::size_t, void* self) {
        static_cast<SinkClock*>(self)->read(stream);
    }

    static TimePoint awaitStamp(const std::atomic<std::int64_t>& stamp, std::chrono::milliseconds timeout,
                                const std::string& what) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (stamp.load() == 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                throw std::runtime_error(what + ": not heard at the sink within " +
                                         std::to_string(timeout.count()) + " ms");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return TimePoint(std::chrono::nanoseconds(stamp.load()));
    }
    static void stampOnce(std::atomic<std::int64_t>& stamp, TimePoint when) {
        if (stamp.load() == 0)
            stamp.store(
                std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count());
    }

    // Stamps each frame the server has sent with the time the sink rendered it: the first frame of a chunk
    // was rendered the recording's latency ago, each next one a frame's time after it. The latency is below
    // zero when the sink, whose monitor this is, holds frames it has mixed and not yet rendered (PulseAudio's
    // null sink mixes ahead). It is the library's estimate between two reports of the server, and on
    // pipewire-pulse it drifts below what can be, by tens of milliseconds: its sink reports that it holds
    // nothing, yet frames would be rendered after the recorder had them. So no frame is put later than it
    // came by more than the most the sink has reported holding. Frames that come before the server's first
    // report (just after connecting, before anything is watched) cannot be placed.
    void read(pa_stream* stream) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
            const auto came = std::chrono::steady_clock::now();
            const pa_timing_info* timing = pa_stream_get_timing_info(stream);
            pa_usec_t latency = 0;
            int negative = 0;
            if (data != nullptr && timing != nullptr &&
                pa_stream_get_latency(stream, &latency, &negative) == 0) {
                const auto frames = static_cast<std::int64_t>(bytes / 4);
                m_mostHeld = std::max(m_mostHeld, usecs(timing->sink_usec));
                const auto ago = negative ? -usecs(latency) : usecs(latency);
                stamp(static_cast<const std::int16_t*>(data), bytes / 4,
                      came - std::max(ago, framesTime(frames) - m_mostHeld));
            }
            pa_stream_drop(stream);
        }
    }
    static std::chrono::microseconds usecs(pa_usec_t value) {
        return std::chrono::microseconds(static_cast<std::int64_t>(value));
    }
    std::chrono::microseconds framesTime(std::int64_t frames) const {
        return std::chrono::microseconds(frames * 1'000'000 / m_rate);
    }

    void stamp(const std::int16_t* samples, std::size_t frames, TimePoint first) {
        for (std::size_t frame = 0; frame < frames; ++frame) {
            const auto rendered = first + framesTime(static_cast<std::int64_t>(frame));
            const int left = samples[2 * frame];
            const int right = samples[2 * frame + 1];
            if (left == 0 && right == 0) {
                stampOnce(m_firstSilenceNs, rendered);
                continue;
            }
            stampOnce(m_firstSoundNs, rendered);
            const std::int64_t counter = (std::int64_t{right - 1} << 14) | (left - 1);
            if (left > 0 && right > 0 && counter >= m_counterFrom.load())
                stampOnce(m_firstCounterNs, rendered);
        }
    }

    int m_rate;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::chrono::microseconds m_mostHeld{0}; // only on the loop's thread
    std::atomic<std::int64_t> m_firstSoundNs{0};
    std::atomic<std::int64_t> m_firstSilenceNs{-1};
    std::atomic<std::int64_t> m_counterFrom{0};
    std::atomic<std::int64_t> m_firstCounterNs{-1};
};
