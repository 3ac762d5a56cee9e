// The pause between songs and dropouts as a listener meets them: the program's window plays a list of three
// songs through a private sound server whose null sink's monitor two recorders record, at intervals of 0, 500
// and 2000 ms, a few rounds of each. The songs tell every frame apart (see support/sink_recording.h), so the
// recording shows each song whole or where it broke, and the silence between two songs.
// Figures per server: the largest and the mean distance of a pause from the interval asked, and the frames
// of silence or of other sound inside songs. PipeWire is measured through pipewire-pulse and through SDL's
// own pipewire driver, each at a fixed 44.1 kHz clock (sample-exact) and at its default 48 kHz (resampled);
// its figures are the worst of those.
#include "playback_support.h"
#include "side_by_side.h"
#include "support/child_process.h"
#include "support/event_loop.h"
#include "support/sink_recording.h"
#include "support/sound_server.h"
#include "toolkit/spin_edit.h"

#include <QApplication>
#include <cmath>
#include <cstdio>

namespace {

constexpr int Songs = 3;
constexpr int Rounds = 3;
const std::int64_t songFrames[Songs] = {22050 + 37, 17640 + 101, 13230 + 3};

struct Setup {
    const char* name;
    SoundServer::Kind kind;
    const char* driver;
    int rate;
};

struct Result {
    double gapErrorMsMax = 0;
    double gapErrorMsSum = 0;
    int gaps = 0;
    std::int64_t dropoutFrames = 0;
    bool measured = false;
};

// Frames inside songs that no recorder heard (silence, or lost or repeated frames), and the pauses
// between songs.
void analyse(const Hearing& heard, int rate, int interval, Result& result) {
    for (int song = 0; song < Songs; ++song) {
        if (static_cast<std::size_t>(song) >= heard.songs.size()) {
            std::fprintf(stderr, "song %d was not heard\n", song);
            result.dropoutFrames += songFrames[song];
            continue;
        }
        result.dropoutFrames += heard.songs[static_cast<std::size_t>(song)].lostFrames;
    }
    for (const std::int64_t pause : heard.pauses) {
        const double gapMs = 1000.0 * static_cast<double>(pause) / rate;
        result.gapErrorMsMax = std::max(result.gapErrorMsMax, std::abs(gapMs - interval));
        result.gapErrorMsSum += std::abs(gapMs - interval);
        ++result.gaps;
        std::fprintf(stderr, "  interval %d: pause %.2f ms\n", interval, gapMs);
    }
}

Result measure(const Setup& setup, const TempDir& songs) {
    Result result;
    SoundServer server(setup.kind, setup.rate);
    if (!server.start()) {
        std::fprintf(stderr, "%s: %s\n", setup.name, server.reason().c_str());
        return result;
    }
    const SoundServer::Client client(server, setup.driver);
    const bool exact = setup.rate == 44100;
    std::fprintf(stderr, "%s\n", setup.name);
    for (int round = 0; round < Rounds; ++round)
        for (const int interval : {0, 500, 2000}) {
            if (!server.startRecording())
                return result;
            {
                RealPlayer player(songs.file(exact ? "counter" : "level"));
                player.form->SpinInterval->SetValue(interval);
                if (!player.playThrough(Songs * (1000 + interval) + 5000))
                    std::fprintf(stderr, "the list did not play through\n");
                runEventLoopFor(300); // the tail reaches the sink
            }
            analyse(hear(server.stopRecording(), exact), setup.rate, interval, result);
        }
    result.measured = true;
    return result;
}

// The same songs played by paplay asking for the program's 30 ms of server buffer, one after another on
// one PipeWire server at the songs' rate: the frames of silence inside them. What a reference client meets
// on this machine, beside the program's own figure.
std::int64_t paplayDropouts(const TempDir& songs) {
    SoundServer server(SoundServer::Kind::PipeWire, 44100);
    if (!server.start())
        return -1;
    std::int64_t lost = 0;
    for (int round = 0; round < Rounds * 3; ++round) {
        if (!server.startRecording())
            return -1;
        for (int song = 0; song < Songs; ++song)
            runProgram(
                {"paplay", "--latency-msec=30", songs.file("counter/song" + std::to_string(song) + ".wav")},
                server.environment(), songs.file("paplay.log"), 10'000);
        for (const HeardSong& heard : hear(server.stopRecording(), true).songs)
            lost += heard.lostFrames;
    }
    return lost;
}

void printResult(const char* prefix, const Result& result) {
    if (!result.measured) {
        std::printf("%s_gap_error_ms_max: not measured (no server)\n", prefix);
        return;
    }
    char name[64];
    std::snprintf(name, sizeof name, "%s_gap_error_ms_max", prefix);
    printFigure(name, result.gapErrorMsMax, "ms");
    std::snprintf(name, sizeof name, "%s_gap_error_ms_mean", prefix);
    printFigure(name, result.gapErrorMsSum / std::max(result.gaps, 1), "ms");
    std::snprintf(name, sizeof name, "%s_dropouts", prefix);
    printFigure(name, static_cast<double>(result.dropoutFrames), "frames");
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TempDir songs;
    songs.mkdir("counter");
    songs.mkdir("level");
    for (int song = 0; song < Songs; ++song) {
        const std::string name = "/song" + std::to_string(song) + ".wav";
        writeCounterSong(songs.file("counter") + name, song, songFrames[song]);
        writeLevelSong(songs.file("level") + name, song, songFrames[song]);
    }
    const Result pulse = measure({"PulseAudio", SoundServer::Kind::PulseAudio, "pulseaudio", 44100}, songs);
    Result pipeWire;
    const Setup pipeWireSetups[] = {
        {"PipeWire through pipewire-pulse", SoundServer::Kind::PipeWire, "pulseaudio", 44100},
        {"PipeWire through SDL's pipewire driver", SoundServer::Kind::PipeWire, "pipewire", 44100},
        {"PipeWire at 48 kHz through pipewire-pulse", SoundServer::Kind::PipeWire, "pulseaudio", 48000},
        {"PipeWire at 48 kHz through SDL's pipewire driver", SoundServer::Kind::PipeWire, "pipewire", 48000},
    };
    for (const Setup& setup : pipeWireSetups) {
        const Result one = measure(setup, songs);
        pipeWire.measured = pipeWire.measured || one.measured;
        pipeWire.gapErrorMsMax = std::max(pipeWire.gapErrorMsMax, one.gapErrorMsMax);
        pipeWire.gapErrorMsSum += one.gapErrorMsSum;
        pipeWire.gaps += one.gaps;
        pipeWire.dropoutFrames += one.dropoutFrames;
        std::fprintf(stderr, "  %s: gap error max %.2f ms, dropout frames %lld\n", setup.name,
                     one.gapErrorMsMax, static_cast<long long>(one.dropoutFrames));
    }
    printResult("pulse", pulse);
    printResult("pipewire", pipeWire);
    const std::int64_t reference = paplayDropouts(songs);
    if (reference >= 0)
        printFigure("pipewire_paplay_30ms_dropouts", static_cast<double>(reference), "frames");
    return 0;
}
