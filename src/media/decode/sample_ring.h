#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// A ring of interleaved float frames between one writer thread and one reader thread, without locks.
//
// Threads: write() and writable() on the writer's thread, read() and readable() on the reader's; reset()
// only on the writer's thread and only while the reader leaves the ring alone (the owner's protocol says
// when). Each side publishes its index and reads the other's in sequential order (so the frames a writer
// wrote are complete when the reader sees them, and an owner may hand a wake-up between the two sides
// without a lost wake).
class SampleRing {
public:
    SampleRing(std::size_t frames, int channels);

    int channels() const { return m_channels; }
    std::size_t capacity() const { return m_capacity; }
    std::size_t readable() const;
    std::size_t writable() const;
    // Copies up to `frames` frames in or out; returns how many.
    std::size_t write(const float* samples, std::size_t frames);
    std::size_t read(float* samples, std::size_t frames);
    // Empties the ring and makes it hold `frames` frames from now on.
    void reset(std::size_t frames);

private:
    template <typename Copy> void eachPart(std::uint64_t first, std::size_t frames, Copy copy);

    const int m_channels;
    std::size_t m_capacity;
    std::vector<float> m_samples;
    // Frames written and read since the last clear; the writer owns m_written, the reader m_read.
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<std::uint64_t> m_read{0};
};
