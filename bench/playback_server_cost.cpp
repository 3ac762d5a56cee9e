// What playing costs on a private PulseAudio server, and how soon it is heard.
// - CPU: the program playing a 3-minute 44.1 kHz 16-bit WAV (this benchmark started again with --play FILE
//   SECONDS: its window on the SDL output, the song list holding the file, Play clicked) against paplay on
//   the same file at its default buffer, alternated A B A B; each process's CPU time (all its threads,
//   /proc/PID/task/*/schedstat) over 20 s after its first 2 s; medians.
// - Latency: Play to the first frame that is not silent at the sink (a recorder of the null sink's monitor
//   that puts each frame at the time it was rendered); the first Play, which opens the output, and then
//   repeated plays on the open output, landing anywhere in its cycle.
#include "side_by_side.h"
#include "sink_clock.h"
#include "support/child_process.h"
#include "support/event_loop.h"
#include "support/notice_recorder.h"
#include "support/sink_recording.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

#include "media/media_device.h"
#include "media/sdl_audio_output.h"
#include "playback_support.h"

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int Rounds = 3;
constexpr int WarmUpMs = 2000;
constexpr int WindowMs = 20'000;

// Nanoseconds on a CPU of every thread of process `pid`.
std::int64_t cpuNs(pid_t pid) {
    std::int64_t total = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        std::int64_t onCpu = 0;
        if (stat >> onCpu)
            total += onCpu;
    }
    return total;
}

// The window in which the song list plays `file`, until `seconds` have passed.
int playFor(const std::string& file, int seconds) {
    RealPlayer player(std::filesystem::path(file).parent_path().string());
    player.form->ButtonPlay->click();
    runEventLoopFor(seconds * 1000);
    return player.boxes.calls.empty() ? 0 : 1;
}

// CPU percent of one core of a program while it plays, over the window after its warm-up.
double cpuPercentOf(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                    const std::string& log) {
    ChildProcess program(command, environment, log);
    std::this_thread::sleep_for(std::chrono::milliseconds(WarmUpMs));
    const std::int64_t before = cpuNs(program.pid());
    const auto start = Steady::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(WindowMs));
    const std::int64_t after = cpuNs(program.pid());
    const double wallNs = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now() - start).count());
    if (!program.running())
        throw std::runtime_error(command[0] + " ended before the window did; see " + log);
    return 100.0 * static_cast<double>(after - before) / wallNs;
}

double median(std::vector<double> values) {
    return SideBySide::median(std::move(values));
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--play")
        return playFor(argv[2], std::stoi(argv[3]));

    SoundServer server(SoundServer::Kind::PulseAudio);
    if (!server.start()) {
        std::printf("pulse_play_cpu_vs_paplay: not measured (%s)\n", server.reason().c_str());
        return 0;
    }
    TempDir dir;
    const std::string song = dir.mkdir("songs") + "/three-minutes.wav";
    writeCounterSong(song, 0, 44100 * 180);

    std::vector<std::string> environment = server.environment();
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("SDL_AUDIODRIVER=pulseaudio");
    const std::string seconds = std::to_string((WarmUpMs + WindowMs) / 1000 + 2);
    std::vector<double> program;
    std::vector<double> paplay;
    for (int round = 0; round < Rounds; ++round) {
        program.push_back(
            cpuPercentOf({argv[0], "--play", song, seconds}, environment, dir.file("program.log")));
        paplay.push_back(cpuPercentOf({"paplay", song}, environment, dir.file("paplay.log")));
        std::fprintf(stderr, "round %d: program %.3f %%, paplay %.3f %%\n", round, program.back(),
                     paplay.back());
    }

    // Latency, in this process: the recorder connects before the output sets up its defaults.
    std::vector<double> latencies;
    double firstLatency = 0;
    {
        const SoundServer::Client client(server, "pulseaudio");
        SinkClock sink("tunedeck.monitor", 44100);
        SdlAudioOutput output;
        MediaDevice device(DeviceType::WaveAudio, output, "Song list");
        device.FileName = dir.file("latency.wav");
        writeCounterSong(device.FileName, 0, 44100);
        device.Open();
        for (int trial = 0; trial <= 15; ++trial) {
            runEventLoopFor(trial == 0 ? 500 : 200 + 7 * trial); // lands Play anywhere in the output's cycle
            sink.reset(); // the silence before is no sound, and a stopped play's tail has ended
            const auto played = Steady::now();
            device.Play();
            Steady::time_point heard = played;
            runEventLoopUntil(
                [&] {
                    heard = sink.firstSoundAfter(played, std::chrono::milliseconds(0));
                    return heard >= played - std::chrono::milliseconds(100);
                },
                2000);
            const double ms = std::chrono::duration<double, std::milli>(heard - played).count();
            (trial == 0 ? firstLatency : latencies.emplace_back()) = ms;
            device.Stop();
        }
    }
    printFigure("pulse_play_cpu_percent", median(program), "%");
    printFigure("paplay_cpu_percent", median(paplay), "%");
    printFigure("pulse_play_cpu_vs_paplay", median(program) / median(paplay), "ratio");
    printFigure("pulse_latency_ms", median(latencies), "ms");
    printFigure("pulse_latency_ms_max", *std::max_element(latencies.begin(), latencies.end()), "ms");
    printFigure("pulse_latency_first_ms", firstLatency, "ms");
    return 0;
}
