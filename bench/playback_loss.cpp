// A sound server that dies during a song: the program's window plays a long song through a private server,
// which is killed part-way; the figure is the time from the kill to the error box, the worst of a few
// kills on each of PulseAudio and PipeWire through pipewire-pulse, on the output the program chooses there. A
// kill that shows no box, or a box shown before the kill, fails the benchmark with the reason.
#include "playback_support.h"
#include "side_by_side.h"
#include "support/event_loop.h"
#include "support/sink_recording.h"
#include "support/sound_server.h"

#include <QApplication>
#include <cstdio>
#include <stdexcept>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int Kills = 3;

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TempDir songs;
    writeCounterSong(songs.file("long.wav"), 0, 44100 * 20);
    struct Setup {
        const char* name;
        SoundServer::Kind kind;
    };
    const Setup setups[] = {
        {"PulseAudio", SoundServer::Kind::PulseAudio},
        {"PipeWire through pipewire-pulse", SoundServer::Kind::PipeWire},
    };
    double worstMs = 0;
    try {
        for (const Setup& setup : setups) {
            SoundServer server(setup.kind);
            if (!server.start())
                throw std::runtime_error(std::string(setup.name) + ": " + server.reason());
            const SoundServer::Client client(server, "pulseaudio");
            RealPlayer player(songs.path());
            for (int kill = 0; kill < Kills; ++kill) {
                if (kill > 0 && !server.start())
                    throw std::runtime_error(std::string(setup.name) +
                                             " does not start again: " + server.reason());
                Steady::time_point shown{};
                player.boxes.whileShown = [&] { shown = Steady::now(); };
                player.boxes.calls.clear();
                player.form->ButtonPlay->click();
                runEventLoopFor(800 + 150 * kill);
                if (!player.boxes.calls.empty())
                    throw std::runtime_error(std::string(setup.name) +
                                             ": a box before the kill: " + player.boxes.calls.back().text);
                const auto killed = Steady::now();
                server.kill();
                if (!runEventLoopUntil([&] { return !player.boxes.calls.empty(); }, 5000))
                    throw std::runtime_error(std::string(setup.name) +
                                             ": no error box within 5 s of the kill");
                const double ms = std::chrono::duration<double, std::milli>(shown - killed).count();
                std::fprintf(stderr, "%s: %.1f ms: %s\n", setup.name, ms,
                             player.boxes.calls.back().text.c_str());
                worstMs = std::max(worstMs, ms);
            }
        }
    } catch (const std::exception& failure) {
        std::printf("device_lost_detect_ms: failed (%s)\n", failure.what());
        return 1;
    }
    printFigure("device_lost_detect_ms", worstMs, "ms");
    return 0;
}
