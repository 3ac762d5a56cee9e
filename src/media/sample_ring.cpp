/*
 * Passes interleaved float frames from one writer to one reader through a fixed buffer, without a
 * lock. Each side advances its own frame counter and reads the other's; their difference is the
 * fill, and a counter modulo the capacity is the place in the buffer. Neither call waits: both
 * move what fits and return that count.
 */
#include "media/sample_ring.h"

#include <algorithm>
#include <cstring>

SampleRing::SampleRing(std::size_t frames, int channels)
    : m_channels(channels), m_capacity(frames), m_samples(frames * static_cast<std::size_t>(channels)) {}

std::size_t SampleRing::readable() const {
    return static_cast<std::size_t>(m_written.load(std::memory_order_seq_cst) -
                                    m_read.load(std::memory_order_relaxed));
}

std::size_t SampleRing::writable() const {
    return m_capacity - static_cast<std::size_t>(m_written.load(std::memory_order_relaxed) -
                                                 m_read.load(std::memory_order_seq_cst));
}

std::size_t SampleRing::write(const float* samples, std::size_t frames) {
    const std::uint64_t written = m_written.load(std::memory_order_relaxed);
    frames = std::min(frames, writable());
    const auto channels = static_cast<std::size_t>(m_channels);
    // At most two copies: with a capacity of 8 and the counter at 6, five frames go as two at 6
    // and three at 0. A capacity of 0 leaves no frames, so the modulo is not reached.
    for (std::size_t done = 0; done < frames;) {
        const std::size_t at = static_cast<std::size_t>((written + done) % m_capacity);
        const std::size_t part = std::min(frames - done, m_capacity - at);
        std::memcpy(&m_samples[at * channels], samples + done * channels, part * channels * sizeof(float));
        done += part;
    }
    // Stored after the copy, or the reader could take frames not yet written.
    m_written.store(written + frames, std::memory_order_seq_cst);
    return frames;
}

std::size_t SampleRing::read(float* samples, std::size_t frames) {
    const std::uint64_t read = m_read.load(std::memory_order_relaxed);
    frames = std::min(frames, readable());
    const auto channels = static_cast<std::size_t>(m_channels);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t at = static_cast<std::size_t>((read + done) % m_capacity);
        const std::size_t part = std::min(frames - done, m_capacity - at);
        std::memcpy(samples + done * channels, &m_samples[at * channels], part * channels * sizeof(float));
        done += part;
    }
    // Gives the room back only once the samples are copied out; earlier, the writer could
    // overwrite them.
    m_read.store(read + frames, std::memory_order_seq_cst);
    return frames;
}

// Neither side may be running: between the two stores the counters do not belong together.
void SampleRing::clear() {
    m_read.store(0, std::memory_order_relaxed);
    m_written.store(0, std::memory_order_relaxed);
}
