// The pause between songs and dropouts as a listener meets them, on private sound servers whose null sink's
// monitor two recorders record. In each round the program's window plays a list of five songs with the
// interval set to 0, 500, 2000 and 10000 ms in turn while the song before each pause sounds, and then
// paplay at its default plays the same songs one after another on the same server: a few rounds on a quiet
// machine, then as many with half the cores kept busy (as a build or a browser would). The songs tell every
// frame apart (see support/sink_recording.h), so the recording shows each song whole or where it broke, and
// the silence between two songs.
//
// Figures, for each set-up on its own (pulse: PulseAudio; pipewire: PipeWire through pipewire-pulse, both at
// the songs' rate; pipewire_48k: PipeWire at its own 48 kHz, which resamples):
// - <setup>_gap_error_frames_max: the largest distance of a pause from the interval, over both loads
//   (pipewire_48k: <setup>_gap_error_ms_max, in milliseconds)
// - <setup>_dropouts, <setup>_loaded_dropouts: the frames of the program's songs that did not reach the sink
//   as written, once each and in order; <setup>_paplay_dropouts, <setup>_loaded_paplay_dropouts: paplay's, in
//   the same rounds.
// A song that no recorder heard, or a list that does not play through, fails the set-up's figures with the
// reason, and the benchmark with them.
#include "side_by_side.h"
#include "support/child_process.h"
#include "support/event_loop.h"
#include "support/half_core_load.h"
#include "support/real_player.h"
#include "support/sink_recording.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <thread>

namespace {

constexpr int SongRate = 44100;
constexpr int Rounds = 3;
const std::vector<std::int64_t> songFrames{75000 + 37, 75000 + 101, 75000 + 3, 75000 + 250, 75000 + 1};
const std::vector<int> pausesMs{0, 500, 2000, 10000};

struct Setup {
    const char* name;
    SoundServer::Kind kind;
    int rate;
    bool exact() const { return rate == SongRate; }
};

// The frames of the songs that did not reach the sink as written: lost inside a song or missing at its start
// or end, silence inserted inside it, and (counter songs) frames heard twice or out of order. Throws when a
// song was not heard at all.
std::int64_t framesNotHeard(const Hearing& heard, const Setup& setup) {
    if (heard.songs.size() != songFrames.size())
        throw std::runtime_error(std::to_string(heard.songs.size()) + " of " +
                                 std::to_string(songFrames.size()) + " songs heard");
    std::int64_t missing = 0;
    for (std::size_t song = 0; song < songFrames.size(); ++song) {
        const HeardSong& one = heard.songs[song];
        if (!one.found)
            throw std::runtime_error("song " + std::to_string(song) + " was not heard");
        if (setup.exact()) {
            missing += one.framesNotAsWritten(songFrames[song]);
        } else {
            const std::int64_t expected = songFrames[song] * setup.rate / SongRate;
            missing += one.lostFrames + std::max<std::int64_t>(0, expected - one.frames - setup.rate / 1000);
        }
    }
    return missing;
}

// The distance of each pause from its interval: frames where the sink takes the songs' rate, milliseconds
// where it resamples.
double gapErrorMax(const Hearing& heard, const Setup& setup) {
    double worst = 0;
    for (std::size_t pause = 0; pause < pausesMs.size(); ++pause) {
        const double frames = static_cast<double>(heard.pauses[pause]);
        const double wanted = static_cast<double>(pausesMs[pause]) * setup.rate / 1000;
        const double error = std::abs(frames - wanted) * (setup.exact() ? 1.0 : 1000.0 / setup.rate);
        std::fprintf(stderr, "  interval %d: pause %.0f frames\n", pausesMs[pause], frames);
        worst = std::max(worst, error);
    }
    return worst;
}

Hearing programRound(SoundServer& server, const Setup& setup, const std::string& songs) {
    if (!server.startRecording())
        throw std::runtime_error("the sink cannot be recorded");
    {
        RealPlayer player(songs);
        const int timeoutMs =
            std::accumulate(pausesMs.begin(), pausesMs.end(), 0) + static_cast<int>(songFrames.size()) * 3000;
        if (!player.playThroughWithPauses(pausesMs, timeoutMs))
            throw std::runtime_error(player.boxes.calls.empty()
                                         ? "the list did not play through"
                                         : "the list stopped: " + player.boxes.calls.back().text);
        runEventLoopFor(500); // the tail reaches the sink and the recorders
    }
    return hear(server.stopRecording(), setup.exact());
}

Hearing paplayRound(SoundServer& server, const Setup& setup, const std::string& songs,
                    const std::string& log) {
    if (!server.startRecording())
        throw std::runtime_error("the sink cannot be recorded");
    for (std::size_t song = 0; song < songFrames.size(); ++song)
        if (runProgram({"paplay", songs + "/song" + std::to_string(song) + ".wav"}, server.environment(), log,
                       10'000) != 0)
            throw std::runtime_error("paplay failed; see " + log);
    runEventLoopFor(500);
    return hear(server.stopRecording(), setup.exact());
}

// Prints the set-up's figures, quiet ones first; a failure fails the figures not yet printed, with its
// reason. Returns whether all were measured.
bool measure(const Setup& setup, const TempDir& dir) {
    const std::string name = setup.name;
    const std::string gapFigure = name + (setup.exact() ? "_gap_error_frames_max" : "_gap_error_ms_max");
    const auto fail = [&](const std::vector<std::string>& figures, const std::string& reason) {
        for (const std::string& figure : figures)
            std::printf("%s: failed (%s)\n", figure.c_str(), reason.c_str());
        std::fflush(stdout);
        return false;
    };
    const std::string songs = dir.mkdir(setup.name);
    for (std::size_t song = 0; song < songFrames.size(); ++song)
        (setup.exact() ? writeCounterSong : writeLevelSong)(songs + "/song" + std::to_string(song) + ".wav",
                                                            static_cast<int>(song), songFrames[song]);
    SoundServer server(setup.kind, setup.rate);
    if (!server.start())
        return fail({gapFigure, name + "_dropouts", name + "_loaded_dropouts"}, server.reason());
    const SoundServer::Client client(server, "pulseaudio");
    double gapError = 0;
    for (const int loaded : {0, 1}) {
        const std::string prefix = name + (loaded ? "_loaded" : "");
        std::int64_t dropouts = 0;
        std::int64_t paplayDropouts = 0;
        try {
            const std::unique_ptr<HalfCoreLoad> load = loaded ? std::make_unique<HalfCoreLoad>() : nullptr;
            for (int round = 0; round < Rounds; ++round) {
                std::fprintf(stderr, "%s, %s, round %d\n", setup.name, loaded ? "loaded" : "quiet", round);
                const Hearing program = programRound(server, setup, songs);
                const std::int64_t lost = framesNotHeard(program, setup);
                gapError = std::max(gapError, gapErrorMax(program, setup));
                const std::int64_t paplayLost =
                    framesNotHeard(paplayRound(server, setup, songs, dir.file("paplay.log")), setup);
                dropouts += lost;
                paplayDropouts += paplayLost;
                std::fprintf(stderr, "  program lost %lld frames, paplay %lld\n",
                             static_cast<long long>(lost), static_cast<long long>(paplayLost));
            }
        } catch (const std::exception& failure) {
            std::vector<std::string> unmeasured{prefix + "_dropouts", gapFigure};
            if (!loaded)
                unmeasured.push_back(name + "_loaded_dropouts");
            return fail(unmeasured, failure.what());
        }
        printFigure((prefix + "_dropouts").c_str(), static_cast<double>(dropouts), "frames");
        printFigure((prefix + "_paplay_dropouts").c_str(), static_cast<double>(paplayDropouts), "frames");
    }
    printFigure(gapFigure.c_str(), gapError, setup.exact() ? "frames" : "ms");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TempDir dir;
    const Setup setups[] = {
        {"pulse", SoundServer::Kind::PulseAudio, SongRate},
        {"pipewire", SoundServer::Kind::PipeWire, SongRate},
        {"pipewire_48k", SoundServer::Kind::PipeWire, 48000},
    };
    int failures = 0;
    for (const Setup& setup : setups)
        failures += measure(setup, dir) ? 0 : 1;
    return failures == 0 ? 0 : 1;
}
