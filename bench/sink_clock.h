#pragma once

// When sound reaches a PulseAudio (or pipewire-pulse) sink: a recorder of its monitor in small fragments,
// each read stamped with the steady clock and the source's latency, so that a recorded frame can be put at
// the time the sink rendered it (to about a fragment).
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

    // Records `source` (stereo s16 at `rate`) from now on; throws when it cannot connect. Connect it before
    // the program's sound output sets up its own library defaults.
    SinkClock(const std::string& source, int rate) : m_rate(rate) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), 2};
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize = static_cast<std::uint32_t>(rate / 1000 * 4 * FragmentMs);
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
    // for it. Returns `since` - 1 s when none came.
    TimePoint firstSoundAfter(TimePoint since, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::int64_t found = m_firstSoundNs.load();
            if (found != 0)
                return TimePoint(std::chrono::nanoseconds(found));
            if (std::chrono::steady_clock::now() >= deadline)
                return since - std::chrono::seconds(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Forgets the sound heard so far.
    void reset() { m_firstSoundNs.store(0); }

private:
    static constexpr int FragmentMs = 2;

    void read() {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(m_rate / 1000 * 2 * FragmentMs));
        while (!m_stop) {
            int error = 0;
            if (pa_simple_read(m_stream, samples.data(), samples.size() * sizeof(std::int16_t), &error) < 0)
                return;
            const auto now = std::chrono::steady_clock::now();
            const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
            const std::size_t frames = samples.size() / 2;
            for (std::size_t frame = 0; frame < frames; ++frame) {
                if (samples[2 * frame] == 0 && samples[2 * frame + 1] == 0)
                    continue;
                if (m_firstSoundNs.load() == 0) {
                    // The last frame read was rendered `latency` ago; this one the frames after it before
                    // that.
                    const auto rendered = now - std::chrono::microseconds(latency) -
                                          std::chrono::microseconds((frames - frame) * 1'000'000 / m_rate);
                    m_firstSoundNs.store(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(rendered.time_since_epoch())
                            .count());
                }
                break;
            }
        }
    }

    int m_rate;
    pa_simple* m_stream = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<std::int64_t> m_firstSoundNs{0};
    std::thread m_reader;
};
