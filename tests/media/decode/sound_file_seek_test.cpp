#include "media/decode/sound_file.h"
#include "support/song_formats.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// In every format the program plays, the sound at a frame moved to is there from that frame on: a decoder
// that starts again from nothing (MP3's bit reservoir) is no silence after a seek.
TEST(SoundFileSeek, TheSoundIsThereFromTheFrameMovedTo) {
    const TempDir dir;
    for (const SongFormat& format : songFormats()) {
        SCOPED_TRACE(format.name);
        SoundFile file(writeToneSong(dir.file("tone"), format, 20000), DeviceType::AutoSelect);
        const int rate = file.sampleRate();
        std::vector<float> samples(static_cast<std::size_t>(2 * rate / 10));
        for (const std::int64_t at :
             {std::int64_t{3} * rate, std::int64_t{11} * rate + 333, std::int64_t{6} * rate + 1}) {
            file.seek(at);
            ASSERT_EQ(file.read(samples.data(), rate / 10), rate / 10);
            std::vector<std::int16_t> heard(samples.size());
            for (std::size_t i = 0; i < samples.size(); ++i)
                heard[i] = static_cast<std::int16_t>(samples[i] * 32767.0f);
            // A tone sample before the first gives the silence after the seek its end.
            heard.insert(heard.begin(), {8192, 8192});
            EXPECT_LE(longestSilence(heard), 2) << "at frame " << at;
        }
    }
}

} // namespace
