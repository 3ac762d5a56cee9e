#pragma once

// What the playback benchmarks share: the program's window on its real output, a capture of what it
// sounded, and the process's memory.
#include "support/real_player.h"
#include "support/temp_dir.h"
#include "toolkit/list_box.h"

#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A run of frames whose first channel holds one nonzero value.
struct Segment {
    float value;
    std::int64_t firstFrame;
    std::int64_t endFrame;
};

// A sound card with a true clock behind SDL's disk driver: the driver writes into a FIFO that this reader
// empties at `speed` times the real-time pace, so the driver, whose writes block on the full FIFO, keeps
// that pace (the driver's own pacing sleeps and comes late on a busy machine). It keeps the runs of
// nonzero samples. Set SDL_DISKAUDIOFILE to fifo() and SDL_DISKAUDIODELAY to 0 before the device opens.
class PacedCapture {
public:
    PacedCapture(const std::string& fifo, int rate, int channels, double speed)
        : m_fifo(fifo), m_frameBytes(static_cast<std::size_t>(channels) * sizeof(float)),
          m_bytesPerSecond(speed * rate * static_cast<double>(m_frameBytes)) {
        if (mkfifo(fifo.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make " + fifo);
        m_reader = std::thread([this] { read(); });
    }
    ~PacedCapture() {
        if (m_reader.joinable())
            m_reader.join();
    }
    const std::string& fifo() const { return m_fifo; }
    // Waits until the driver has closed the FIFO (the output is gone).
    std::vector<Segment> segments() {
        m_reader.join();
        return m_segments;
    }

private:
    void read() {
        const int fd = open(m_fifo.c_str(), O_RDONLY | O_CLOEXEC); // waits for the driver to open it
        if (fd < 0)
            return;
        fcntl(fd, F_SETPIPE_SZ, 4096);
        const auto start = std::chrono::steady_clock::now();
        std::vector<char> bytes(1 << 16);
        std::size_t pending = 0;
        double consumed = 0;
        std::int64_t frame = 0;
        for (;;) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const auto allowed = static_cast<std::size_t>(std::clamp(
                elapsed * m_bytesPerSecond - consumed, 0.0, static_cast<double>(bytes.size() - pending)));
            if (allowed < m_frameBytes) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            const ssize_t got = ::read(fd, bytes.data() + pending, allowed);
            if (got <= 0)
                break;
            consumed += static_cast<double>(got);
            pending += static_cast<std::size_t>(got);
            std::size_t at = 0;
            for (; at + m_frameBytes <= pending; at += m_frameBytes, ++frame) {
                float value = 0;
                std::memcpy(&value, bytes.data() + at, sizeof value);
                if (value == 0)
                    continue;
                if (!m_segments.empty() && m_segments.back().value == value &&
                    m_segments.back().endFrame == frame)
                    m_segments.back().endFrame = frame + 1;
                else
                    m_segments.push_back(Segment{value, frame, frame + 1});
            }
            std::memmove(bytes.data(), bytes.data() + at, pending - at);
            pending -= at;
        }
        close(fd);
    }

    std::string m_fifo;
    std::size_t m_frameBytes;
    double m_bytesPerSecond;
    std::vector<Segment> m_segments;
    std::thread m_reader;
};

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}
