#pragma once

#include "media/timeline/audio_lane.h"
#include "media/timeline/audio_source.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// A sound whose frame n reads `level * (n + 1)` on both channels (level 1 by default: the frame's own
// number), so that every frame tells which it is and a fade shows as a ratio; `readyUntil` limits the
// frames decoded so far. An output's thread may read it while the test sets readyUntil.
class CounterSource : public AudioSource {
public:
    CounterSource(std::int64_t frames, float level = 1.0f) : m_frames(frames), m_level(level) {}

    std::size_t read(float* samples, std::size_t frames) noexcept override {
        const std::int64_t next = m_next.load();
        const std::int64_t ready = std::min(m_frames, readyUntil.load()) - next;
        const auto count =
            static_cast<std::size_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(frames), 0, ready));
        for (std::size_t i = 0; i < count; ++i)
            samples[2 * i] = samples[2 * i + 1] = value(next + static_cast<std::int64_t>(i));
        m_next.store(next + static_cast<std::int64_t>(count));
        return count;
    }
    bool exhausted() const noexcept override { return m_next.load() == m_frames; }

    float value(std::int64_t frame) const { return m_level * static_cast<float>(frame + 1); }
    // The frame that a sample of this source's sound, faded by some gain or not, was at least; -1 for
    // silence. Exact where unfaded.
    std::int64_t frameOf(float sample) const { return static_cast<std::int64_t>(sample / m_level) - 1; }
    std::int64_t frames() const { return m_frames; }
    std::int64_t readFrames() const { return m_next.load(); }

    std::atomic<std::int64_t> readyUntil{INT64_MAX};

private:
    const std::int64_t m_frames;
    const float m_level;
    std::atomic<std::int64_t> m_next{0};
};

// What a lane told: the plays that ended and the losses. The ends come on the output's thread.
class LaneRecorder : public AudioLane::Listener {
public:
    void playEnded(std::uint64_t id) noexcept override {
        const std::lock_guard lock(m_mutex);
        m_ended.push_back(id);
    }
    void lost(const std::string& reason) override {
        const std::lock_guard lock(m_mutex);
        m_losses.push_back(reason);
    }
    std::vector<std::uint64_t> ended() const {
        const std::lock_guard lock(m_mutex);
        return m_ended;
    }
    std::vector<std::string> losses() const {
        const std::lock_guard lock(m_mutex);
        return m_losses;
    }
    bool hasEnded(std::uint64_t id) const {
        const std::vector<std::uint64_t> ends = ended();
        return std::find(ends.begin(), ends.end(), id) != ends.end();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::uint64_t> m_ended;
    std::vector<std::string> m_losses;
};
