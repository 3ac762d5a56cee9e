// The pulse output on private servers, PulseAudio and PipeWire's pulse server, each with a null sink:
// - CPU: the program playing a 3-minute 44.1 kHz 16-bit WAV (this benchmark started again with
//   --play FILE SECONDS: its window on the pulse output, the song list holding the file, Play clicked)
//   against paplay on the same file at its default buffer, both playing at once in each round (which of
//   them starts first alternated round by round); each process's CPU time and context switches (all its
//   threads) over the same window after their first 2 s; medians, and the median of the rounds' ratios.
// - CPU on PulseAudio against aplay through ALSA's pulse plug-in, a cheaper anchor, with half the cores kept
//   busy: the program (--play-through FILE: the list holding one song a little longer than the window,
//   played to its end) and aplay -D pulse on the same song, at once in the same way; each must play the
//   song to its end.
// - How soon control is heard: Play to the first sound at the sink, Pause to the first silence, a +3 s seek
//   to the first frame from the new place (a recorder of the monitor puts each frame at the time it was
//   rendered); repeated, landing anywhere in the output's cycle; medians and maxima. On PipeWire measured
//   with a recorder that asks for no shorter fragments than the program does, and (figures
//   pipewire_*_2ms_recorder) with one of 2 ms fragments, which sets a shorter pace for the program's stream
//   too (see recordersFor). A time below zero fails its figure as a fault of the measuring.
// - A stopped server (SIGSTOP): the longest that Play, Pause, Resume, Stop and the output's end (as at
//   File > Exit) hold the event thread.
// A missing sound or silence fails the benchmark with the reason.
#include "side_by_side.h"
#include "sink_clock.h"
#include "support/child_process.h"
#include "support/event_loop.h"
#include "support/half_core_load.h"
#include "support/sink_recording.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

#include "media/media_device.h"
#include "media/pulse/pulse_audio_output.h"
#include "playback_support.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <utility>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int Rounds = 3;
// Against paplay: enough rounds that the ratio's median holds from run to run.
constexpr int PaplayRounds = 9;
constexpr int WarmUpMs = 2000;
constexpr int WindowMs = 15'000;
constexpr int Trials = 12;
constexpr int AnchorRounds = 11;
constexpr int Rate = 44100;
constexpr auto HearLimit = std::chrono::milliseconds(2000);

// Nanoseconds on a CPU and context switches (each a wake-up or a preemption) of every thread of `pid`.
struct ProcessCost {
    std::int64_t cpuNs = 0;
    std::int64_t switches = 0;
};
ProcessCost costOf(pid_t pid) {
    ProcessCost cost;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        std::int64_t onCpu = 0;
        if (stat >> onCpu)
            cost.cpuNs += onCpu;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.find("voluntary_ctxt_switches:") != std::string::npos)
                cost.switches += std::stoll(line.substr(line.find(':') + 1));
    }
    return cost;
}

// The window in which the song list plays `file` on the pulse output, until `seconds` have passed.
int playFor(const std::string& file, int seconds) {
    RealPlayer player(std::filesystem::path(file).parent_path().string(),
                      std::make_unique<PulseAudioOutput>());
    player.form->ButtonPlay->click();
    runEventLoopFor(seconds * 1000);
    return player.boxes.calls.empty() ? 0 : 1;
}

// The window in which the song list plays `file`, the only song in its directory, to its end. The end is
// looked for after each event the window handles, so that nothing but the program wakes the process.
int playThrough(const std::string& file) {
    RealPlayer player(std::filesystem::path(file).parent_path().string(),
                      std::make_unique<PulseAudioOutput>());
    const auto ended = [&] {
        return !player.form->ButtonNext->isEnabled() && !player.form->MediaPlayer2.IsOpen();
    };
    QEventLoop loop;
    QObject::connect(player.form.get(), &TFormMain::EventHandled, &loop, [&] {
        if (ended())
            loop.quit();
    });
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    player.form->ButtonPlay->click();
    loop.exec();
    return ended() && player.boxes.calls.empty() ? 0 : 1;
}

// CPU percent of one core and wake-ups per second of a program while it plays, over the window after its
// warm-up.
struct Cost {
    double cpuPercent;
    double wakeupsPerSecond;
};
struct PlayingProgram {
    std::vector<std::string> command;
    std::string log;
};
// The program and its anchor play at once, each its own stream on the server, and are measured over the
// same window: what the machine does meanwhile (its clock's speed, the other work on it) it does to both,
// which alternated rounds leave in the ratio. With `toItsEnd`, each must then end by itself, successfully
// (it played its song through).
std::pair<Cost, Cost> costsPlayingTogether(SoundServer& server, const PlayingProgram& ours,
                                           const PlayingProgram& anchor, bool anchorFirst, bool toItsEnd) {
    std::vector<std::string> environment = server.environment();
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    const auto started = [&](const PlayingProgram& playing) {
        return std::make_unique<ChildProcess>(playing.command, environment, playing.log);
    };
    std::unique_ptr<ChildProcess> anchorProcess = anchorFirst ? started(anchor) : nullptr;
    const std::unique_ptr<ChildProcess> program = started(ours);
    if (anchorProcess == nullptr)
        anchorProcess = started(anchor);
    std::this_thread::sleep_for(std::chrono::milliseconds(WarmUpMs));
    const ProcessCost programBefore = costOf(program->pid());
    const ProcessCost anchorBefore = costOf(anchorProcess->pid());
    const auto start = Steady::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(WindowMs));
    const ProcessCost programAfter = costOf(program->pid());
    const ProcessCost anchorAfter = costOf(anchorProcess->pid());
    const double wallS = std::chrono::duration<double>(Steady::now() - start).count();
    const std::pair<ChildProcess*, const PlayingProgram*> players[] = {{program.get(), &ours},
                                                                       {anchorProcess.get(), &anchor}};
    for (const auto& [process, playing] : players)
        if (!process->running())
            throw std::runtime_error(playing->command[0] + " ended before the window did; see " +
                                     playing->log);
    // A program that runs without sounding costs little and measures nothing.
    if (server.streams() != 2)
        throw std::runtime_error("not both players had a stream at the server through the window; see " +
                                 ours.log + " and " + anchor.log);
    if (toItsEnd)
        for (const auto& [process, playing] : players)
            if (process->wait(30'000) != 0)
                throw std::runtime_error(playing->command[0] + " did not play the song to its end; see " +
                                         playing->log);
    const auto costOver = [wallS](const ProcessCost& before, const ProcessCost& after) {
        return Cost{100.0 * static_cast<double>(after.cpuNs - before.cpuNs) / (wallS * 1e9),
                    static_cast<double>(after.switches - before.switches) / wallS};
    };
    return {costOver(programBefore, programAfter), costOver(anchorBefore, anchorAfter)};
}

double median(std::vector<double> values) {
    return SideBySide::median(std::move(values));
}
double maximum(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}
template <typename Call> double msTaken(Call&& call) {
    const auto start = Steady::now();
    call();
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// The program against an anchor player, both playing at once in each round, the one started first
// alternated round by round: the medians of each one's CPU and wake-ups, and as `ratioName` the median of
// the rounds' ratios of the program's CPU to the anchor's.
void printCostSideBySide(SoundServer& server, int rounds, const std::string& prefix,
                         const std::string& anchor, const std::string& ratioName, const PlayingProgram& ours,
                         const PlayingProgram& anchorPlayer, bool toItsEnd) {
    std::vector<Cost> programCosts;
    std::vector<Cost> anchorCosts;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const auto [program, theirs] =
            costsPlayingTogether(server, ours, anchorPlayer, round % 2 == 1, toItsEnd);
        programCosts.push_back(program);
        anchorCosts.push_back(theirs);
        ratios.push_back(program.cpuPercent / theirs.cpuPercent);
        std::fprintf(stderr, "%s round %d: program %.3f %% %.1f/s, %s %.3f %% %.1f/s, ratio %.3f\n",
                     prefix.c_str(), round, program.cpuPercent, program.wakeupsPerSecond, anchor.c_str(),
                     theirs.cpuPercent, theirs.wakeupsPerSecond, ratios.back());
    }
    const auto medianOf = [](const std::vector<Cost>& costs, double Cost::*field) {
        std::vector<double> values;
        for (const Cost& cost : costs)
            values.push_back(cost.*field);
        return median(values);
    };
    printFigure((prefix + "_play_cpu_percent").c_str(), medianOf(programCosts, &Cost::cpuPercent), "%");
    printFigure((prefix + "_" + anchor + "_cpu_percent").c_str(), medianOf(anchorCosts, &Cost::cpuPercent),
                "%");
    printFigure(ratioName.c_str(), median(ratios), "ratio");
    printFigure((prefix + "_play_wakeups_per_s").c_str(), medianOf(programCosts, &Cost::wakeupsPerSecond),
                "1/s");
    printFigure((prefix + "_" + anchor + "_wakeups_per_s").c_str(),
                medianOf(anchorCosts, &Cost::wakeupsPerSecond), "1/s");
}

void measureCost(SoundServer& server, const std::string& prefix, const std::string& program,
                 const std::string& song, TempDir& dir) {
    const std::string seconds = std::to_string((WarmUpMs + WindowMs) / 1000 + 2);
    printCostSideBySide(server, PaplayRounds, prefix, "paplay", prefix + "_play_cpu_vs_paplay",
                        {{program, "--play", song, seconds}, dir.file(prefix + "-program.log")},
                        {{"paplay", song}, dir.file(prefix + "-paplay.log")}, false);
}

// The times after its command that one command was heard, or why one could not be measured.
struct HeardAfter {
    std::vector<double> ms;
    std::string failure;

    void add(Steady::time_point command, Steady::time_point heard) {
        const double value = std::chrono::duration<double, std::milli>(heard - command).count();
        // A frame put before the command that made it is a fault of the measuring, not a time.
        if (value < 0 && failure.empty())
            failure = "heard " + std::to_string(-value) + " ms before the command: a measuring fault";
        if (value >= 0)
            ms.push_back(value);
    }
    // Prints the median and the maximum, or both failed with the reason; whether they were measured.
    bool print(const std::string& name) const {
        if (!failure.empty() || ms.empty()) {
            const std::string reason = failure.empty() ? "not measured" : failure;
            for (const std::string& figure : {name, name + "_max"})
                std::printf("%s: failed (%s)\n", figure.c_str(), reason.c_str());
            std::fflush(stdout);
            return false;
        }
        printFigure(name.c_str(), median(ms), "ms");
        printFigure((name + "_max").c_str(), maximum(ms), "ms");
        return true;
    }
};

// The recorders the control figures are measured with. PipeWire runs its graph at the shortest quantum any
// stream asks for: there the figures are measured with fragments of the program's requests (a quarter of
// the second its stream holds), which leave the pace to the program, and beside them with 2 ms fragments,
// which shorten the program's cycles too. PulseAudio's null sink, which cannot rewind (norewinds, or its
// monitor loses the start of a stream), renders whole blocks of the shortest latency asked, so a recorder
// there must be small: 2 ms, with the server's timing of each read placing the frames; the program's
// stream keeps its own requests.
struct Recorder {
    const char* suffix;
    int fragmentMs;
};
std::vector<Recorder> recordersFor(SoundServer::Kind kind) {
    if (kind == SoundServer::Kind::PipeWire)
        return {{"", 250}, {"_2ms_recorder", 2}};
    return {{"", 2}};
}

// The program against aplay through ALSA's pulse plug-in, both on a song that each plays to its end just
// after the window, with half the cores busy.
void measureAplayCost(SoundServer& server, const std::string& program, TempDir& dir) {
    const std::string song = dir.mkdir("aplay-songs") + "/song.wav";
    const int songSeconds = (WarmUpMs + WindowMs) / 1000 + 2;
    writeCounterSong(song, 0, std::int64_t{Rate} * songSeconds);
    const HalfCoreLoad load;
    printCostSideBySide(server, AnchorRounds, "pulse_loaded", "aplay", "pulse_play_cpu_vs_aplay",
                        {{program, "--play-through", song}, dir.file("aplay-program.log")},
                        {{"aplay", "-q", "-D", "pulse", song}, dir.file("aplay.log")}, true);
}

// Play, Pause and a +3 s seek on the song list's device, each timed to what the sink renders, in rounds
// that alternate the recorders. Returns whether every figure was measured.
bool measureControl(SoundServer& server, SoundServer::Kind kind, const std::string& prefix, TempDir& dir) {
    const SoundServer::Client client(server, "dummy");
    const std::string song = dir.file(prefix + "-control.wav");
    writeCounterSong(song, 0, std::int64_t{Rate} * 60);
    const std::vector<Recorder> recorders = recordersFor(kind);
    std::vector<HeardAfter> play(recorders.size());
    std::vector<HeardAfter> pause(recorders.size());
    std::vector<HeardAfter> seek(recorders.size());
    for (int round = 0; round < Rounds; ++round)
        for (std::size_t recorder = 0; recorder < recorders.size(); ++recorder) {
            SinkClock sink("tunedeck.monitor", Rate, recorders[recorder].fragmentMs);
            PulseAudioOutput output;
            MediaDevice device(DeviceType::WaveAudio, output, "Song list");
            device.FileName = song;
            device.Open();
            for (int trial = 0; trial < Trials / Rounds; ++trial) {
                const int lands =
                    round * Trials / Rounds + trial; // each command anywhere in the output's cycle
                runEventLoopFor(300 + 7 * lands);
                device.SetPosition(0);
                sink.reset();
                const auto played = Steady::now();
                device.Play();
                runEventLoopFor(1);
                play[recorder].add(played, sink.soundAfter(HearLimit, "Play"));
                runEventLoopFor(400 + 11 * lands);
                const std::int32_t at = device.Position();
                sink.watchCounter(std::int64_t{at + 3000} * Rate / 1000);
                const auto seeked = Steady::now();
                device.SetPosition(at + 3000);
                device.Play();
                runEventLoopFor(1);
                seek[recorder].add(seeked, sink.counterAfter(HearLimit, "+3 s seek"));
                runEventLoopFor(300 + 5 * lands);
                sink.watchSilence();
                const auto paused = Steady::now();
                device.Pause();
                runEventLoopFor(1);
                pause[recorder].add(paused, sink.silenceAfter(HearLimit, "Pause"));
                device.Stop();
            }
        }
    bool measured = true;
    for (std::size_t recorder = 0; recorder < recorders.size(); ++recorder) {
        const std::string suffix = recorders[recorder].suffix;
        measured = play[recorder].print(prefix + "_play_to_sound_ms" + suffix) && measured;
        measured = pause[recorder].print(prefix + "_pause_to_silence_ms" + suffix) && measured;
        measured = seek[recorder].print(prefix + "_seek_to_sound_ms" + suffix) && measured;
    }
    return measured;
}

// The longest any command holds the event thread while the server is stopped.
double stoppedServerBlockMs(SoundServer& server, TempDir& dir) {
    const SoundServer::Client client(server, "dummy");
    const std::string song = dir.file("stopped.wav");
    writeCounterSong(song, 0, std::int64_t{Rate} * 60);
    double most = 0;
    for (int round = 0; round < Rounds; ++round) {
        auto output = std::make_unique<PulseAudioOutput>();
        auto device = std::make_unique<MediaDevice>(DeviceType::WaveAudio, *output, "Song list");
        device->FileName = song;
        device->Open();
        device->Play();
        runEventLoopFor(500);
        if (device->Position() <= 0)
            throw std::runtime_error("the song does not play before the server stops");
        server.signal(SIGSTOP);
        runEventLoopFor(50 * round);
        const std::vector<double> taken{msTaken([&] { device->Pause(); }), msTaken([&] { device->Pause(); }),
                                        msTaken([&] { device->Stop(); }), msTaken([&] { device->Play(); }),
                                        msTaken([&] {
                                            device.reset();
                                            output.reset();
                                        })};
        server.signal(SIGCONT);
        std::fprintf(stderr,
                     "stopped server round %d: pause %.2f resume %.2f stop %.2f play %.2f exit %.2f ms\n",
                     round, taken[0], taken[1], taken[2], taken[3], taken[4]);
        most = std::max(most, maximum(taken));
        runEventLoopFor(500);
    }
    return most;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--play")
        return playFor(argv[2], std::stoi(argv[3]));
    if (argc == 3 && std::string(argv[1]) == "--play-through")
        return playThrough(argv[2]);
    try {
        TempDir dir;
        const std::string song = dir.mkdir("songs") + "/three-minutes.wav";
        writeCounterSong(song, 0, std::int64_t{Rate} * 180);
        double blockMs = 0;
        bool failed = false;
        for (const auto& [kind, prefix] : {std::pair{SoundServer::Kind::PulseAudio, std::string("pulse")},
                                           std::pair{SoundServer::Kind::PipeWire, std::string("pipewire")}}) {
            SoundServer server(kind, Rate);
            if (!server.start())
                throw std::runtime_error(prefix + " server: " + server.reason());
            measureCost(server, prefix, argv[0], song, dir);
            if (kind == SoundServer::Kind::PulseAudio)
                measureAplayCost(server, argv[0], dir);
            if (!measureControl(server, kind, prefix, dir))
                failed = true;
            blockMs = std::max(blockMs, stoppedServerBlockMs(server, dir));
        }
        printFigure("stopped_server_event_block_ms_max", blockMs, "ms");
        if (failed)
            return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "playback_server_cost failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}
