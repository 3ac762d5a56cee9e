// The cost of playing, under SDL's dummy driver: the process's CPU time per second while a 44.1 kHz 16-bit
// stereo file plays, in windows alternating with windows in which the output is open and idle (median of
// each); and the time from Play to the first frames handed to the output (median and worst of repeated
// plays on the open device, and the first play, which opens it).
#include "media/media_device.h"
#include "media/sdl_audio_output.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU percent of one core over a window in which the event loop waits, as the program's does.
double cpuPercentOver(int milliseconds) {
    const double cpuBefore = cpuSeconds();
    const auto before = Clock::now();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = std::chrono::duration<double>(Clock::now() - before).count();
    return 100.0 * (cpuSeconds() - cpuBefore) / wall;
}

// Milliseconds from Play until the position moves, that is until the output has taken frames.
double latencyOfPlay(MediaDevice& device) {
    const std::int32_t from = device.Position();
    const auto start = Clock::now();
    device.Play();
    while (device.Position() == from && Clock::now() - start < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    const std::string song = dir.file("cd.wav");
    writeTone(song, 30'000, WavSpec{44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16});
    SdlAudioOutput output;
    MediaDevice device(DeviceType::WaveAudio, output);
    device.FileName = song;
    device.Open();

    const double firstLatency = latencyOfPlay(device);
    std::vector<double> latencies;
    for (int trial = 0; trial < 25; ++trial) {
        device.Stop();
        QTest::qWait(7); // lands the next Play anywhere in the device's 10 ms cycle
        latencies.push_back(latencyOfPlay(device));
    }

    std::vector<double> idle;
    std::vector<double> playing;
    for (int round = 0; round < 5; ++round) {
        device.Stop();
        idle.push_back(cpuPercentOver(500));
        device.Play();
        playing.push_back(cpuPercentOver(500));
    }

    std::printf("play_cpu_percent: %.2f %%\n", median(playing));
    std::printf("idle_output_cpu_percent: %.2f %%\n", median(idle));
    std::printf("play_latency_ms: %.1f ms\n", median(latencies));
    std::printf("play_latency_ms_max: %.1f ms\n", *std::max_element(latencies.begin(), latencies.end()));
    std::printf("play_latency_first_ms: %.1f ms\n", firstLatency);
    return 0;
}
