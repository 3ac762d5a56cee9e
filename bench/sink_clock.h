#pragma once

// When sound reaches a PulseAudio (or pipewire-pulse) sink: a recorder of its monitor, each read stamped with
// the steady clock and the latency the server reports for the recording, so that a recorded frame can be
// put at the time the sink rendered it. PipeWire runs its whole graph at the shortest quantum any stream
// asks for, so a recorder in small fragments sets the pace of the program's stream too: the figures that
// count are measured with fragments no smaller than the program's requests, and the server's own timing
// places the frames within a fragment.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class SinkClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Records `source` (stereo s16 at `rate`) in fragments of `fragmentMs` from now on; throws when it
    // cannot connect. Connect it before the program's sound output sets up its own library defaults.
    SinkClock(const std::string& source, int rate, int fragmentMs)
        : m_rate(rate),
          m_fragmentFrames(static_cast<std::size_t>(rate) * static_cast<std::size_t>(fragmentMs) / 1000) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), 2};
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize = static_cast<std::uint32_t>(m_fragmentFrames * 4);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "tunedeck-bench", PA_STREAM_RECORD, source.c_str(), "sink clock",
                                 &format, nullptr, &attributes, &error);
        if (m_stream == nullptr)
            throw std::runtime_error(std::string("cannot record the sink: ") + pa_strerror(error));
        m_reader = std::thread([this] { read(); });
    }
    ~SinkClock() {
        m_stop = true;
        m_reader.join();
        pa_simple_free(m_stream);
    }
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

    void read() {
        std::vector<std::int16_t> samples(2 * m_fragmentFrames);
        while (!m_stop) {
            int error = 0;
            if (pa_simple_read(m_stream, samples.data(), samples.size() * sizeof(std::int16_t), &error) < 0)
                return;
            const auto now = std::chrono::steady_clock::now();
            const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
            const std::size_t frames = samples.size() / 2;
            for (std::size_t frame = 0; frame < frames; ++frame) {
                // The last frame read was rendered `latency` ago; this one the frames after it before that.
                const auto rendered = now - std::chrono::microseconds(latency) -
                                      std::chrono::microseconds((frames - frame) * 1'000'000 / m_rate);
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
    }

    int m_rate;
    std::size_t m_fragmentFrames;
    pa_simple* m_stream = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<std::int64_t> m_firstSoundNs{0};
    std::atomic<std::int64_t> m_firstSilenceNs{-1};
    std::atomic<std::int64_t> m_counterFrom{0};
    std::atomic<std::int64_t> m_firstCounterNs{-1};
    std::thread m_reader;
};
