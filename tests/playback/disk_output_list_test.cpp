#include "media/sdl/sdl_devices.h"
#include "support/heard_list.h"
#include "support/real_player.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

// The program's own list playback on the SDL output where no sound server answers, through SDL's disk
// driver, which writes the device stream into a file that the test reads back.
namespace {

// The stream the disk driver wrote (stereo float), as the 16-bit samples the songs were written with.
std::vector<std::int16_t> diskStream(const std::string& fileName) {
    const std::string bytes = readBytes(fileName);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    std::vector<std::int16_t> shorts;
    shorts.reserve(samples.size());
    for (const float sample : samples)
        shorts.push_back(static_cast<std::int16_t>(std::lround(sample * 32768.0f)));
    return shorts;
}

// The window plays a list of five songs with the interval set to 0, 500, 2000 and 10000 ms in turn while
// the song before each pause sounds: every song is in the stream whole, and each pause is the interval to
// the frame.
TEST(ListOnTheDiskDriver, EverySongIsWrittenWholeAndEachPauseIsTheInterval) {
    TempDir dir;
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnvironment file("SDL_DISKAUDIOFILE", dir.file("stream.raw"));
    const std::string songs = dir.mkdir("songs");
    const std::vector<std::int64_t> frames{55000 + 37, 55000 + 101, 55000 + 3, 55000 + 250, 55000 + 1};
    const std::vector<int> pausesMs{0, 500, 2000, 10000};
    writeListSongs(songs, frames, true);
    {
        RealPlayer player(songs);
        ASSERT_TRUE(player.playThroughWithPauses(pausesMs, 12'500 + 5 * 3000))
            << testing::PrintToString(player.boxes.texts("error"));
    }
    ASSERT_TRUE(SdlDevices::settle(std::chrono::seconds(5)));
    ListHeard expected{frames, {}};
    for (const int pause : pausesMs)
        expected.pauseFrames.push_back(std::int64_t{pause} * 44100 / 1000);
    expectHeardAsListed(hear({diskStream(dir.file("stream.raw"))}, true), expected, true, 0);
}

} // namespace
