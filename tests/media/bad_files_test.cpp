/*
 * Feeds a media device WAV files with false headers, missing parts or odd formats, and files that
 * change during playback. The tests build the bytes in a temporary directory, set the device's
 * FileName, then call Open. Playable files run against a manual audio output whose clock moves
 * only when a test advances it, and the recorder then delivers the notices for comparison.
 * Unplayable ones must throw from Open and leave the device closed.
 */
#include "media/media_device.h"
#include "support/manual_audio.h"
#include "support/notice_recorder.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/failure.h"

#include <QCoreApplication>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A 16-bit PCM WAV file with the given header fields, followed by `dataBytes` bytes of sound.
std::string waveBytes(int channels, std::uint32_t rate, std::uint32_t dataSizeField, std::size_t dataBytes) {
    // The size field and the real byte count are independent, so a header can promise more sound
    // than follows it.
    return waveHeader(channels, rate, 16, dataSizeField) + std::string(dataBytes, '\x10');
}

struct BadFileFixture {
    BadFileFixture() : device(DeviceType::AutoSelect, audio) {}
    // Plays the open file until the output has nothing more of it; true when it ended with a successful
    // notice.
    bool playsToACleanEnd() {
        device.Play();
        audio.advance(10'000'000);
        return recorder.deliver() == Notices{NotifyResult::Successful} && audio.sounding() == 0;
    }
    // Members are built in this order and destroyed in reverse: audio must exist before the device
    // that takes it, and the device before its recorder.
    TempDir dir;
    ManualAudio audio;
    MediaDevice device;
    NoticeRecorder recorder{device};
};

TEST(BadFiles, HeadersThatLieAboutTheDataSizePlayWhatIsThere) {
    // At 176400 bytes a second, 4'000'000 would claim about 22.7 s, yet the length must come out
    // as 1000 ms.
    const std::uint32_t sizes[] = {4'000'000, 0xFFFFFFFF};
    for (std::uint32_t sizeField : sizes) {
        SCOPED_TRACE(sizeField);
        BadFileFixture f;
        f.device.FileName = f.dir.write("lies.wav", waveBytes(2, 44100, sizeField, 176400)); // one second
        f.device.Open();
        EXPECT_EQ(f.device.Length(), 1000);
        EXPECT_TRUE(f.playsToACleanEnd());
    }
}

TEST(BadFiles, UnplayableFilesFailToOpenWithAReason) {
    BadFileFixture f;
    const std::string fifo = f.dir.file("fifo.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string files[] = {
        f.dir.write("zero-channels.wav", waveBytes(0, 44100, 4000, 4000)),
        f.dir.write("zero-rate.wav", waveBytes(2, 0, 4000, 4000)),
        f.dir.write("no-data.wav", waveBytes(2, 44100, 4000, 0).substr(0, 30)),
        f.dir.write("text.wav", "just some words"),
        f.dir.mkdir("directory.wav"),
        fifo, // must not wait for a writer
    };
    // One device tries the files in turn, so a failed Open must not stop the next.
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        f.device.FileName = file;
        try {
            f.device.Open();
            ADD_FAILURE() << "opened";
        } catch (const MediaFailure& failure) {
            EXPECT_NE(std::string(failure.what()).find(file), std::string::npos) << failure.what();
        }
        EXPECT_FALSE(f.device.IsOpen());
    }
}

TEST(BadFiles, AFileThatVanishesOrShrinksWhilePlayingEndsCleanly) {
    for (const bool truncate : {false, true}) {
        SCOPED_TRACE(truncate ? "truncated" : "deleted");
        BadFileFixture f;
        f.device.FileName = f.dir.file("going.wav");
        writeTone(f.device.FileName, 2000);
        f.device.Open();
        f.device.Play();
        f.audio.advance(100);
        // The cut leaves 22050 frames of 4 bytes after the 44-byte header: half a second, of which
        // 100 ms has been played.
        if (truncate)
            std::filesystem::resize_file(f.device.FileName, 44 + 4 * 22050);
        else
            std::filesystem::remove(f.device.FileName);
        f.audio.advance(60'000);
        EXPECT_EQ(f.recorder.deliver(), Notices{NotifyResult::Successful});
        EXPECT_LE(f.device.Position(), f.device.Length());
    }
}

TEST(BadFiles, ManyChannelsAndOddRatesStillPlay) {
    struct Case {
        int channels;
        std::uint32_t rate;
    };
    // The 6000 bytes make 10 frames, 1500 frames (1500 s at 1 Hz, within the 10'000 s advanced)
    // and 3000 frames (3 ms).
    const Case cases[] = {{300, 44100}, {2, 1}, {1, 1'000'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate << " Hz");
        BadFileFixture f;
        f.device.FileName = f.dir.write("odd.wav", waveBytes(c.channels, c.rate, 6000, 6000));
        f.device.Open();
        EXPECT_TRUE(f.playsToACleanEnd());
    }
}

} // namespace
