// The pause between songs as it sounds: a list of short songs played through the real output under SDL's
// disk driver, paced in real time, at intervals of 0, 500 and 2000 ms; the silence between the last sample
// of one song and the first of the next is read from the capture. Figure: the largest distance from the
// interval asked. A list that does not play through, or a song not heard whole and in its place, fails it.
#include "playback_support.h"
#include "support/scoped_environment.h"
#include "support/wav_writer.h"
#include "toolkit/spin_edit.h"

#include <QApplication>
#include <cmath>
#include <cstdio>

namespace {

constexpr int rate = 44100;
constexpr int songs = 3;
constexpr int songMs = 205; // ends inside a device buffer

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TempDir dir;
    for (int song = 0; song < songs; ++song)
        writeSamples(dir.file("song" + std::to_string(song) + ".wav"),
                     std::vector<float>(2 * rate * songMs / 1000, 0.125f * static_cast<float>(song + 1)),
                     WavSpec{rate, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT});
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnvironment delay("SDL_DISKAUDIODELAY", "0");
    double worst = 0;
    for (const int interval : {0, 500, 2000}) {
        PacedCapture capture(dir.file("capture" + std::to_string(interval)), rate, 2, 1.0);
        {
            const ScopedEnvironment file("SDL_DISKAUDIOFILE", capture.fifo());
            RealPlayer player(dir.path());
            player.form->SpinInterval->SetValue(interval);
            if (!player.playThrough(songs * (songMs + interval) + 5000)) {
                std::fprintf(stderr, "the list did not play through\n");
                return 1;
            }
        } // the device closes here, ending the capture
        const std::vector<Segment> segments = capture.segments();
        if (segments.size() != songs) {
            std::fprintf(stderr, "the capture holds %zu songs, not %d\n", segments.size(), songs);
            return 1;
        }
        for (int song = 0; song < songs; ++song)
            if (segments[song].endFrame - segments[song].firstFrame != rate * songMs / 1000 ||
                segments[song].value != 0.125f * static_cast<float>(song + 1)) {
                std::fprintf(stderr, "interval %d: song %d not heard whole and in its place\n", interval,
                             song);
                return 1;
            }
        for (int song = 1; song < songs; ++song) {
            const double gapMs =
                1000.0 * static_cast<double>(segments[song].firstFrame - segments[song - 1].endFrame) / rate;
            std::fprintf(stderr, "interval %d: gap %.1f ms\n", interval, gapMs);
            worst = std::max(worst, std::abs(gapMs - interval));
        }
    }
    std::printf("gap_error_ms_max: %.1f ms\n", worst);
    return 0;
}
