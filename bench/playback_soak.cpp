// A long list: 500 songs of 0.2 s played through at interval 0 by the real window and output. SDL's disk
// driver writes into a capture paced at 40 times real time, so the run takes seconds, not minutes; each
// song holds its own sample value, so the capture shows which songs sounded and in what order. Figures:
// the songs that did not sound exactly once and whole, the songs heard out of order, and the growth of
// resident memory from the start of song 10 to the start of song 500.
#include "playback_support.h"
#include "support/scoped_environment.h"
#include "support/wav_writer.h"
#include "toolkit/spin_edit.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int rate = 44100;
constexpr int songs = 500;
constexpr int songMs = 200;
constexpr double speed = 40;

float valueOf(int song) {
    return static_cast<float>(song + 1) / 1024.0f;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TempDir dir;
    const std::string songDir = dir.mkdir("songs");
    for (int song = 0; song < songs; ++song) {
        char name[32];
        std::snprintf(name, sizeof name, "/song%03d.wav", song); // the browser lists them in this order
        writeSamples(songDir + name, std::vector<float>(2 * rate * songMs / 1000, valueOf(song)),
                     WavSpec{rate, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT});
    }
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnvironment delay("SDL_DISKAUDIODELAY", "0");
    PacedCapture capture(dir.file("capture"), rate, 2, speed);
    long rssAtSong10 = -1;
    long rssAtSong500 = -1;
    {
        const ScopedEnvironment file("SDL_DISKAUDIOFILE", capture.fifo());
        RealPlayer player(songDir);
        player.form->SpinInterval->SetValue(0);
        const auto notice = player.form->MediaPlayer2.OnNotify;
        player.form->MediaPlayer2.OnNotify = [&] {
            notice();
            if (player.form->CurrentSong == 9 && rssAtSong10 < 0)
                rssAtSong10 = statusKb("VmRSS");
            if (player.form->CurrentSong == songs - 1 && rssAtSong500 < 0)
                rssAtSong500 = statusKb("VmRSS");
        };
        if (!player.playThrough(static_cast<int>(songs * songMs / speed) + 30'000)) {
            std::fprintf(stderr, "the list did not play through\n");
            return 1;
        }
    }
    if (rssAtSong10 < 0 || rssAtSong500 < 0) {
        std::fprintf(stderr, "the list did not reach song 10 and song 500\n");
        return 1;
    }
    std::vector<int> wholeTimes(songs, 0);
    int outOfOrder = 0;
    int last = -1;
    for (const Segment& segment : capture.segments()) {
        const int song = static_cast<int>(segment.value * 1024.0f) - 1;
        if (song < 0 || song >= songs || valueOf(song) != segment.value || song <= last) {
            ++outOfOrder;
            continue;
        }
        last = song;
        if (segment.endFrame - segment.firstFrame == rate * songMs / 1000)
            ++wholeTimes[static_cast<std::size_t>(song)];
    }
    std::printf("soak_missed_songs: %ld songs\n",
                std::count_if(wholeTimes.begin(), wholeTimes.end(), [](int times) { return times != 1; }));
    std::printf("soak_out_of_order_songs: %d songs\n", outOfOrder);
    std::printf("soak_rss_growth_mb: %.2f MB\n", static_cast<double>(rssAtSong500 - rssAtSong10) / 1024.0);
    return 0;
}
