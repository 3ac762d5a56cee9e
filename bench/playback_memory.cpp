// Peak memory while playing a 1 GB WAV against a 1 MB one, under SDL's dummy driver: each play runs in a
// process of its own (this program, started again with --play FILE), which plays the file's start, seeks
// near its end and plays to the end, then prints its peak resident size. Files alternate (A B A B ...);
// the figure is the difference of the medians. The 1 GB file is sparse, so it costs no disk.
#include "media/media_device.h"
#include "media/sdl/sdl_audio_output.h"
#include "playback_support.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

int playAndReportPeak(const std::string& fileName) {
    SdlAudioOutput output;
    MediaDevice device(DeviceType::WaveAudio, output, "Song list");
    bool ended = false;
    device.OnNotify = [&] { ended = device.NotifyValue() == NotifyResult::Successful; };
    device.FileName = fileName;
    device.Open();
    device.Play();
    QTest::qWait(300);
    device.SetPosition(device.Length() - 300);
    device.Play();
    if (!QTest::qWaitFor([&] { return ended; }, 5000))
        return 1;
    std::printf("%ld\n", statusKb("VmHWM"));
    return 0;
}

double peakMbOfPlaying(const QString& program, const std::string& fileName) {
    QProcess child;
    child.start(program, {"--play", QString::fromStdString(fileName)});
    if (!child.waitForFinished(30'000) || child.exitCode() != 0)
        throw std::runtime_error("the play of " + fileName + " failed");
    return child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    if (argc == 3 && std::string(argv[1]) == "--play")
        return playAndReportPeak(argv[2]);

    TempDir dir;
    const std::string small = dir.file("1mb.wav");
    writeTone(small, 5944, WavSpec{44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16}); // 1 MB of CD sound
    const std::string large = dir.write("1gb.wav", waveHeader(2, 44100, 16, (1u << 30) - 44));
    std::filesystem::resize_file(large, 1u << 30);

    std::vector<double> smallPeaks;
    std::vector<double> largePeaks;
    for (int round = 0; round < 3; ++round) {
        smallPeaks.push_back(peakMbOfPlaying(argv[0], small));
        largePeaks.push_back(peakMbOfPlaying(argv[0], large));
    }
    std::filesystem::remove(large);
    std::printf("play_rss_1gb_minus_1mb_mb: %.2f MB\n", median(largePeaks) - median(smallPeaks));
    std::printf("play_rss_1mb_mb: %.1f MB\n", median(smallPeaks));
    return 0;
}
