#include "media/decode/file_source.h"
#include "media/decode/sound_file.h"
#include "support/faulty_bytes.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// About a second of the play is decoded ahead, at the rate the play runs at: a song at a low rate played
// at a high one gets as much time ahead as any other. The file's bytes fail from 0.8 s of its sound on, so
// the play ends in that failure only if the feeder decodes that far ahead of a lane that takes nothing.
TEST(FileSource, DecodesAboutASecondOfThePlayAheadWhateverTheFilesRate) {
    struct Case {
        int fileRate;
        int playRate;
    };
    const Case cases[] = {{8000, 48000}, {22050, 96000}, {44100, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileRate << " Hz played at " << c.playRate << " Hz");
        TempDir dir;
        const std::string name = dir.file("low.wav");
        writeTone(name, 2000, WavSpec{c.fileRate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16});
        Fault fault;
        fault.fromByte = 44 + std::int64_t{c.fileRate} * 8 / 10 * 2;
        fault.failure = "No such device";
        FileSource source(std::make_unique<SoundFile>(name, DeviceType::WaveAudio,
                                                      std::make_unique<FaultyBytes>(name, fault)));
        source.start(0, c.playRate);
        EXPECT_TRUE(waitFor([&] { return !source.failure().empty(); }, std::chrono::seconds(5)))
            << "the feeder did not decode 0.8 s ahead";
        // The sound before the failure, all of it also where it goes through the converter.
        std::vector<float> samples(2 * static_cast<std::size_t>(c.playRate));
        EXPECT_GE(source.read(samples.data(), static_cast<std::size_t>(c.playRate)),
                  static_cast<std::size_t>(c.playRate) * 3 / 4);
    }
}

} // namespace
