// A sound server that dies during a song: the program's window plays a long song through a private server,
// which is killed part-way; the figure is the time from the kill to the error box, the worst of a few
// kills on each of PulseAudio, PipeWire through pipewire-pulse and PipeWire through SDL's pipewire driver.
#include "playback_support.h"
#include "side_by_side.h"
#include "support/event_loop.h"
#include "support/sink_recording.h"
#include "support/sound_server.h"

#include <QApplication>
#include <cstdio>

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
        const char* driver;
    };
    const Setup setups[] = {
        {"PulseAudio", SoundServer::Kind::PulseAudio, "pulseaudio"},
        {"PipeWire through pipewire-pulse", SoundServer::Kind::PipeWire, "pulseaudio"},
        {"PipeWire through SDL's pipewire driver", SoundServer::Kind::PipeWire, "pipewire"},
    };
    double worstMs = -1;
    for (const Setup& setup : setups) {
        SoundServer server(setup.kind);
        if (!server.start()) {
            std::fprintf(stderr, "%s: %s\n", setup.name, server.reason().c_str());
            continue;
        }
        const SoundServer::Client client(server, setup.driver);
        RealPlayer player(songs.path());
        for (int kill = 0; kill < Kills; ++kill) {
            if (kill > 0 && !server.start())
                break;
            Steady::time_point shown{};
            player.boxes.whileShown = [&] { shown = Steady::now(); };
            player.boxes.calls.clear();
            player.form->ButtonPlay->click();
            runEventLoopFor(800 + 150 * kill);
            const auto killed = Steady::now();
            server.kill();
            if (!runEventLoopUntil([&] { return !player.boxes.calls.empty(); }, 5000)) {
                std::fprintf(stderr, "%s: no error box within 5 s\n", setup.name);
                worstMs = 5000;
                continue;
            }
            const double ms = std::chrono::duration<double, std::milli>(shown - killed).count();
            std::fprintf(stderr, "%s: %.1f ms: %s\n", setup.name, ms, player.boxes.calls.back().text.c_str());
            worstMs = std::max(worstMs, ms);
        }
    }
    if (worstMs < 0)
        std::printf("device_lost_detect_ms: not measured (no server)\n");
    else
        printFigure("device_lost_detect_ms", worstMs, "ms");
    return 0;
}
