#include "media/decode/sound_file.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <vector>

namespace {

// Every 16-bit value once, in an order that changes sign often, as `channels` channels.
std::vector<short> everyShort(int channels) {
    std::vector<short> samples;
    for (int value = -32768; value <= 32767; ++value)
        samples.push_back(static_cast<short>(value % 2 == 0 ? value : -value - 1));
    samples.resize(samples.size() / channels * channels);
    return samples;
}

// The floats libsndfile itself gives for the file, read whole.
std::vector<float> libraryFloats(const std::string& fileName) {
    SF_INFO info{};
    SNDFILE* file = sf_open(fileName.c_str(), SFM_READ, &info);
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    return samples;
}

// The file through SoundFile, in reads of a few odd sizes, from `from` on.
std::vector<float> soundFileFloats(const std::string& fileName, std::int64_t from) {
    SoundFile file(fileName, DeviceType::AutoSelect);
    file.seek(from);
    std::vector<float> samples;
    const std::int64_t sizes[] = {1, 7, 4096, 333, 65536};
    for (std::size_t read = 0;; ++read) {
        std::vector<float> part(static_cast<std::size_t>(sizes[read % 5] * file.channels()));
        const std::int64_t got = file.read(part.data(), sizes[read % 5]);
        samples.insert(samples.end(), part.begin(), part.begin() + got * file.channels());
        if (got == 0)
            return samples;
    }
}

} // namespace

// Whichever way a file is decoded, each sample comes out as the float libsndfile makes of it.
TEST(SoundFile, ReadsEachSampleAsLibsndfilesFloat) {
    TempDir dir;
    const struct {
        const char* name;
        WavSpec layout;
    } cases[] = {
        {"stereo-16.wav", {44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16}},
        {"mono-16.wav", {48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16}},
        {"six-16.wav", {44100, 6, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16}},
        {"rf64-16.wav", {44100, 2, SF_FORMAT_RF64 | SF_FORMAT_PCM_16}},
        {"stereo-24.wav", {44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24}},
        {"stereo-u8.wav", {22050, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_U8}},
        {"stereo-float.wav", {44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT}},
        {"stereo-16.flac", {44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16}},
    };
    for (const auto& c : cases) {
        const std::string file = dir.file(c.name);
        writeShortSamples(file, everyShort(c.layout.channels), c.layout);
        SCOPED_TRACE(c.name);
        const std::vector<float> expected = libraryFloats(file);
        ASSERT_FALSE(expected.empty()) << c.name;
        EXPECT_EQ(soundFileFloats(file, 0), expected) << c.name;
        const std::int64_t from = 4321;
        EXPECT_EQ(soundFileFloats(file, from),
                  std::vector<float>(expected.begin() + from * c.layout.channels, expected.end()))
            << c.name << " from frame " << from;
    }
}
