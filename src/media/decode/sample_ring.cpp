/*
 * Moves interleaved float frames between two threads through a fixed buffer. Two frame counters
 * only grow between resets: their difference is the fill, and each one's remainder by the capacity
 * is its place in the buffer. A transfer clamps to what fits, copies, then advances its own side's
 * counter.
 */
#include "media/decode/sample_ring.h"

#include <algorithm>
#include <cstring>

SampleRing::SampleRing(std::size_t frames, int channels)
    : m_channels(channels), m_capacity(frames), m_samples(frames * static_cast<std::size_t>(channels)) {}

std::size_t SampleRing::readable() const {
    // The writer may add frames meanwhile, so the reader's result can be too low but never too
    // high.
    return static_cast<std::size_t>(m_written.load(std::memory_order_seq_cst) -
                                    m_read.load(std::memory_order_relaxed));
}

std::size_t SampleRing::writable() const {
    return m_capacity - static_cast<std::size_t>(m_written.load(std::memory_order_relaxed) -
                                                 m_read.load(std::memory_order_seq_cst));
}

// Calls copy(ring samples, outside samples, sample count) for the one or two parts that `frames` frames
// from frame `first` on make in the ring, where they may wrap round its end.
template <typename Copy> void SampleRing::eachPart(std::uint64_t first, std::size_t frames, Copy copy) {
    const auto channels = static_cast<std::size_t>(m_channels);
    for (std::size_t done = 0; done < frames;) {
        // With capacity 8, 5 frames from frame 14 start at place 6: 2 fill the end, then 3 go in
        // from place 0.
        const auto at = static_cast<std::size_t>((first + done) % m_capacity);
        const std::size_t part = std::min(frames - done, m_capacity - at);
        copy(&m_samples[at * channels], done * channels, part * channels);
        done += part;
    }
}

std::size_t SampleRing::write(const float* samples, std::size_t frames) {
    const std::uint64_t written = m_written.load(std::memory_order_relaxed);
    frames = std::min(frames, writable());
    eachPart(written, frames, [samples](float* ring, std::size_t offset, std::size_t count) {
        std::memcpy(ring, samples + offset, count * sizeof(float));
    });
    m_written.store(written + frames, std::memory_order_seq_cst);
    return frames;
}

std::size_t SampleRing::read(float* samples, std::size_t frames) {
    const std::uint64_t read = m_read.load(std::memory_order_relaxed);
    frames = std::min(frames, readable());
    eachPart(read, frames, [samples](const float* ring, std::size_t offset, std::size_t count) {
        std::memcpy(samples + offset, ring, count * sizeof(float));
    });
    // Frees the places for the writer, so it must follow the copy, or unread frames could be
    // overwritten.
    m_read.store(read + frames, std::memory_order_seq_cst);
    return frames;
}

void SampleRing::reset(std::size_t frames) {
    // An unchanged size keeps the buffer and its old samples; the zeroed counters alone make them
    // unreadable.
    if (frames != m_capacity) {
        m_capacity = frames;
        m_samples.assign(frames * static_cast<std::size_t>(m_channels), 0.0f);
    }
    m_read.store(0, std::memory_order_relaxed);
    m_written.store(0, std::memory_order_relaxed);
}
