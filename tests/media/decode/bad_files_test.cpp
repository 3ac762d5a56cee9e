#include "media/media_device.h"
#include "support/faulty_bytes.h"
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
    return waveHeader(channels, rate, 16, dataSizeField) + std::string(dataBytes, '\x10');
}

struct BadFileFixture {
    BadFileFixture() : device(DeviceType::AutoSelect, audio, "Song list") {}
    // Plays the open file until the output has nothing more of it; true when it ended with a successful
    // notice.
    bool playsToACleanEnd() {
        device.Play();
        // A second at a time: at odd rates the file's few bytes last from microseconds to an hour.
        for (int second = 0; second < 10'000 && audio.sounding() > 0; ++second)
            audio.advance(1000);
        return recorder.deliver() == Notices{NotifyResult::Successful} && audio.sounding() == 0;
    }
    TempDir dir;
    ManualAudio audio;
    MediaDevice device;
    NoticeRecorder recorder{device};
};

TEST(BadFiles, HeadersThatLieAboutTheDataSizePlayWhatIsThere) {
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

// Each failure names the file and says in the user's terms what is wrong with it, also where libsndfile's
// own text is an internal one; the error box adds its own full stop, so the message has none.
TEST(BadFiles, UnplayableFilesFailToOpenWithAReasonAUserUnderstands) {
    BadFileFixture f;
    const std::string fifo = f.dir.file("fifo.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string header = waveHeader(2, 44100, 16, 4000);
    const std::pair<std::string, const char*> files[] = {
        {f.dir.write("zero-channels.wav", waveBytes(0, 44100, 4000, 4000)), "channel count of 0"},
        {f.dir.write("zero-rate.wav", waveBytes(2, 0, 4000, 4000)), "sample rate of 0 Hz"},
        {f.dir.write("huge-rate.wav", waveBytes(2, 4'000'000'000u, 4000, 4000)),
         "sample rate of 4000000000 Hz"},
        {f.dir.write("too-fast.wav", waveBytes(2, 5'000'000, 4000, 4000)), "sample rate of 5000000 Hz"},
        {f.dir.write("no-data.wav", header.substr(0, 30)), "truncated"},
        {f.dir.write("cut-format.wav", header.substr(0, 20)), "truncated"},
        {f.dir.write("riff-only.wav", header.substr(0, 12)), "truncated"},
        {f.dir.write("text.wav", "just some words"), "not a sound file"},
        {f.dir.write("empty.wav", ""), "not a sound file"},
        {f.dir.mkdir("directory.wav"), "directory"},
        {fifo, "regular file"}, // must not wait for a writer
    };
    for (const auto& [file, reason] : files) {
        SCOPED_TRACE(file);
        f.device.FileName = file;
        try {
            f.device.Open();
            ADD_FAILURE() << "opened";
        } catch (const MediaFailure& failure) {
            const std::string message = failure.what();
            EXPECT_EQ(message.rfind("Cannot open " + file + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(reason), std::string::npos) << message;
            EXPECT_EQ(message.find("Internal"), std::string::npos) << message;
            EXPECT_EQ(message.find("SF_INFO"), std::string::npos) << message;
            EXPECT_NE(message.back(), '.') << message;
        }
        EXPECT_FALSE(f.device.IsOpen());
    }
}

// A file whose reads fail part-way (a stick pulled out) ends as a failure that names it and says why; one
// cut shorter while it plays ends where its sound now ends. Either way, after the sound before.
TEST(BadFiles, AFileThatVanishesOrShrinksWhilePlayingEndsAfterItsLastSound) {
    // 44.1 kHz stereo 16-bit: a second of sound is 176400 bytes after the 44-byte header.
    const std::int64_t halfSecond = 44 + 176400 / 2;
    for (const bool truncate : {false, true}) {
        SCOPED_TRACE(truncate ? "truncated" : "vanished");
        BadFileFixture f;
        if (!truncate)
            f.device.setFileOpener(openWithFault(Fault{halfSecond, {}, "No such device"}));
        f.device.FileName = f.dir.file("going.wav");
        writeTone(f.device.FileName, 2000);
        f.device.Open();
        f.device.Play();
        f.audio.advance(100);
        if (truncate)
            std::filesystem::resize_file(f.device.FileName, halfSecond);
        f.audio.advance(60'000);
        EXPECT_EQ(f.recorder.deliver(), Notices{truncate ? NotifyResult::Successful : NotifyResult::Failure});
        if (!truncate) {
            EXPECT_NE(f.device.NotifyError().find(f.device.FileName + ": No such device"), std::string::npos)
                << f.device.NotifyError();
        }
        EXPECT_EQ(f.audio.sounding(), 0);
        EXPECT_GT(f.device.Position(), 0);
        EXPECT_LE(f.device.Position(), truncate ? f.device.Length() : 500);
    }
}

TEST(BadFiles, ManyChannelsAndOddRatesStillPlay) {
    struct Case {
        int channels;
        std::uint32_t rate;
    };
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
