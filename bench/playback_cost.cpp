// The cost of playing, under SDL's dummy driver: the process's CPU time per second while a 44.1 kHz 16-bit
// stereo file plays, and once nothing has sounded for longer than the longest pause between songs (the
// output has closed then); medians of windows in which the event loop waits, as the program's does. And
// the time from Play to the first frames handed to the output: median and worst of repeated plays on the
// open output, landing anywhere in its cycle, and the first play, which opens it. A Play that takes no
// frames, a window in which the song did not play, or an output still open when idle fails the benchmark.
#include "media/media_device.h"
#include "media/sdl/sdl_audio_output.h"
#include "side_by_side.h"
#include "support/event_loop.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU percent of one core over a window in which the event loop waits, as the program's does.
double cpuPercentOver(int milliseconds) {
    const double cpuBefore = cpuSeconds();
    const auto before = Clock::now();
    runEventLoopFor(milliseconds);
    const double wall = std::chrono::duration<double>(Clock::now() - before).count();
    return 100.0 * (cpuSeconds() - cpuBefore) / wall;
}

// Milliseconds from Play until the position moves, that is until the output has taken frames; the event
// loop runs meanwhile, as the program's does after the click that played.
double latencyOfPlay(MediaDevice& device) {
    const std::int32_t from = device.Position();
    const auto start = Clock::now();
    device.Play();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (device.Position() != from || Clock::now() - start > std::chrono::seconds(1))
            loop.quit();
    });
    poll.start(0);
    loop.exec();
    if (device.Position() == from)
        throw std::runtime_error("Play took no frames within a second");
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU percent while the song plays: the windows measure playing only if the position moved through them.
double cpuPercentPlaying(MediaDevice& device, int milliseconds) {
    const std::int32_t from = device.Position();
    const double percent = cpuPercentOver(milliseconds);
    if (device.Position() < from + milliseconds / 2)
        throw std::runtime_error("the song did not play through the window: position " +
                                 std::to_string(from) + " to " + std::to_string(device.Position()) + " ms");
    return percent;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    const std::string song = dir.file("cd.wav");
    writeTone(song, 60'000, WavSpec{44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16});
    SdlAudioOutput output;
    MediaDevice device(DeviceType::WaveAudio, output, "Song list");
    device.FileName = song;
    device.Open();

    double firstLatency = 0;
    std::vector<double> latencies;
    std::vector<double> playing;
    std::vector<double> idle;
    try {
        firstLatency = latencyOfPlay(device);
        for (int trial = 0; trial < 25; ++trial) {
            device.Stop();
            runEventLoopFor(7); // lands the next Play anywhere in the output's cycle
            latencies.push_back(latencyOfPlay(device));
        }
        for (int window = 0; window < 5; ++window)
            playing.push_back(cpuPercentPlaying(device, 1000));
        device.Stop();
        // The output closes once nothing has sounded for longer than the longest pause, 10.5 s.
        if (!runEventLoopUntil([&] { return !output.isOpen(); }, 13'000))
            throw std::runtime_error("the output is still open after 13 s of silence");
        for (int window = 0; window < 5; ++window)
            idle.push_back(cpuPercentOver(1000));
    } catch (const std::exception& failure) {
        std::printf("playback_cost: failed (%s)\n", failure.what());
        return 1;
    }

    printFigure("play_cpu_percent", SideBySide::median(playing), "%");
    printFigure("idle_output_cpu_percent", SideBySide::median(idle), "%");
    printFigure("play_latency_ms", SideBySide::median(latencies), "ms");
    printFigure("play_latency_ms_max", *std::max_element(latencies.begin(), latencies.end()), "ms");
    printFigure("play_latency_first_ms", firstLatency, "ms");
    return 0;
}
