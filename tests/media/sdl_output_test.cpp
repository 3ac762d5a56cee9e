/*
 * Plays WAV files through MediaDevice objects on a real SdlAudioOutput and checks the notices, the
 * positions and, where it matters, the samples that came out. A test sets the SDL environment
 * first, then makes the output and its players, writes a file, opens it, plays it and runs the
 * event loop until a notice arrives. With the dummy driver only states and notices are checked.
 * With the disk driver the output lives in an inner block, and the capture file is read back once
 * that block has closed it. Players made on one output share its device stream, so their samples
 * add up in the capture.
 */
#include "media/media_device.h"
#include "media/sdl_audio_output.h"
#include "support/event_loop.h"
#include "support/faulty_bytes.h"
#include "support/notice_recorder.h"
#include "support/scoped_environment.h"
#include "support/sink_recording.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/failure.h"

#include <QTest>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

// These tests play real sound through SDL's dummy and disk drivers, so they wait for it; each waits at
// most a few hundred milliseconds of sound.
namespace {

// The recorder is initialised from the device, so the device must stay declared before it; it also
// outlives the recorder, as members are destroyed in reverse order.
struct SdlPlayer {
    explicit SdlPlayer(SdlAudioOutput& output) : device(DeviceType::WaveAudio, output) {}
    // Writes a tone of `milliseconds` into `fileName` and opens the device on it.
    void openTone(const std::string& fileName, std::int64_t milliseconds, WavSpec wav = {}) {
        device.FileName = fileName;
        writeTone(fileName, milliseconds, wav);
        device.Open();
    }
    MediaDevice device;
    NoticeRecorder recorder{device};
};

// An upper bound for a wait that has gone wrong: the waits return as soon as their condition
// holds, so a larger value costs a passing test nothing.
constexpr int NoticeTimeoutMs = 5000;

// Waits for the first notice of any kind, then compares the whole delivered list, so an Aborted or
// a second notice fails it as surely as a timeout. Notices of earlier plays must therefore be
// taken with deliver() before this is called.
bool endsSuccessfully(SdlPlayer& player) {
    return QTest::qWaitFor([&] { return !player.recorder.notices.empty(); }, NoticeTimeoutMs) &&
           player.recorder.deliver() == Notices{NotifyResult::Successful};
}

// Plays the open device; the test is skipped when the machine has no sound output at all.
#define PLAY_OR_SKIP(device)                                                                                 \
    try {                                                                                                    \
        (device).Play();                                                                                     \
    } catch (const MediaFailure& failure) {                                                                  \
        GTEST_SKIP() << "no sound output: " << failure.what();                                               \
    }

// The disk driver writes the device buffers without a header, so the bytes are taken straight as
// floats. The division drops an incomplete last sample: 10 bytes give 2 floats. Copying the bytes
// avoids reading the string's storage through a float pointer.
std::vector<float> readRawFloats(const std::string& fileName) {
    const std::string bytes = readBytes(fileName);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

TEST(SdlOutput, EveryWaveVariantPlaysToItsEndAndTheOutputStaysOpenBetween) {
    // SDL picks its driver when its audio starts, so the variable has to be set before the output
    // is used. Declared first, it is also restored last, after the output is gone.
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    SdlAudioOutput output;
    SdlPlayer player(output);
    const WavSpec variants[] = {
        {44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16},    {8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        {48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24},    {96000, 4, SF_FORMAT_WAVEX | SF_FORMAT_PCM_32},
        {22050, 6, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},   {44100, 12, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
        {11025, 1, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
    };
    for (const WavSpec& wav : variants) {
        SCOPED_TRACE(testing::Message() << wav.sampleRate << " Hz, " << wav.channels << " ch, format "
                                        << std::hex << wav.format);
        player.openTone(dir.file("v.wav"), 60, wav);
        // A skip returns from the function it stands in, so the macro belongs in the test body
        // itself and not in a helper, where the test would run on.
        PLAY_OR_SKIP(player.device);
        EXPECT_TRUE(output.busy());
        EXPECT_TRUE(endsSuccessfully(player));
        EXPECT_EQ(player.device.Position(), player.device.Length());
        EXPECT_FALSE(output.busy());
        // Idle but still open: the next variant, whatever its rate and channel count, plays on the
        // same output.
        EXPECT_TRUE(output.isOpen());
    }
}

TEST(SdlOutput, PausingTheOnlyVoiceSilencesTheOutput) {
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    SdlAudioOutput output;
    SdlPlayer player(output);
    player.openTone(dir.file("a.wav"), 100);
    PLAY_OR_SKIP(player.device);
    player.device.Pause();
    EXPECT_FALSE(output.busy());
    // Pause toggles, so this second call resumes the play.
    player.device.Pause();
    EXPECT_TRUE(output.busy());
    EXPECT_TRUE(endsSuccessfully(player));
}

TEST(SdlOutput, LeavesInterruptAndTerminateToTheProgram) {
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    SdlAudioOutput output;
    SdlPlayer player(output);
    player.openTone(dir.file("a.wav"), 50);
    // Played before the check, because SDL can install its own handlers for these two signals
    // while it starts up.
    PLAY_OR_SKIP(player.device);
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        // With a null new action this only reads the current handler and changes nothing.
        sigaction(signal, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

TEST(SdlOutput, TheCaptureHoldsExactlyTheFilesSamples) {
    TempDir dir;
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnvironment capture("SDL_DISKAUDIOFILE", dir.file("capture.raw"));
    std::vector<float> samples(2 * 44100 /
                               5); // 200 ms, every sample nonzero and different from its neighbours
    // Counts -1000 to -1 and then 1 to 1000, stepping over zero: i = 999 gives -1 and i = 1000
    // gives 1. A zero inside the sound could not be told from the silence around it. Multiples of
    // 1/32768 are exact as floats, so the samples can be compared for equality.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<float>(static_cast<int>(i % 2000) - 1000 + (i % 2000 < 1000 ? 0 : 1)) / 32768.0f;
    {
        SdlAudioOutput output;
        SdlPlayer player(output);
        player.device.FileName = dir.file("exact.wav");
        writeSamples(player.device.FileName, samples);
        player.device.Open();
        PLAY_OR_SKIP(player.device);
        ASSERT_TRUE(endsSuccessfully(player));
    } // closing the output ends the capture file
    const std::vector<float> captured = readRawFloats(dir.file("capture.raw"));
    const auto first = std::find_if(captured.begin(), captured.end(), [](float s) { return s != 0; });
    // Leading silence has been skipped; this makes sure that enough samples follow for the
    // comparison below not to read past the capture's end.
    ASSERT_GE(captured.end() - first, static_cast<std::ptrdiff_t>(samples.size()));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), first));
    EXPECT_TRUE(std::all_of(first + static_cast<std::ptrdiff_t>(samples.size()), captured.end(),
                            [](float s) { return s == 0; }));
}

TEST(SdlOutput, TwoDevicesSoundTogether) {
    TempDir dir;
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnvironment capture("SDL_DISKAUDIOFILE", dir.file("capture.raw"));
    const std::size_t shortFrames = 44100 / 10;
    {
        SdlAudioOutput output;
        SdlPlayer longer(output);
        SdlPlayer shorter(output);
        longer.device.FileName = dir.file("long.wav");
        shorter.device.FileName = dir.file("short.wav");
        // 35280 samples are 17640 stereo frames, 400 ms. The shorter sound lasts 100 ms, so it
        // lies wholly inside this one if it starts within the first 300 ms.
        writeSamples(longer.device.FileName, std::vector<float>(2 * 44100 * 4 / 10, 0.25f));
        writeSamples(shorter.device.FileName, std::vector<float>(2 * shortFrames, 0.125f));
        longer.device.Open();
        shorter.device.Open();
        PLAY_OR_SKIP(longer.device);
        // Needs no skip: the output has just worked for the longer sound, so a failure here is a
        // real one and fails the test.
        shorter.device.Play();
        ASSERT_TRUE(endsSuccessfully(shorter));
        ASSERT_TRUE(endsSuccessfully(longer));
    }
    const std::vector<float> captured = readRawFloats(dir.file("capture.raw"));
    // 0.25 + 0.125 is exact in binary, so the overlap can be counted by equality: 4410 frames of
    // two channels, 8820 samples.
    EXPECT_EQ(std::count(captured.begin(), captured.end(), 0.375f),
              static_cast<std::ptrdiff_t>(2 * shortFrames));
    EXPECT_TRUE(std::all_of(captured.begin(), captured.end(),
                            [](float s) { return s == 0 || s == 0.25f || s == 0.375f || s == 0.125f; }));
}

// Seeking while paused moves the song and sounds nothing of the new point until it is resumed; as the -3
// and +3 buttons do it, each seek is a Position write, a Play and a Pause in one event, however long that
// event takes on a busy machine.
TEST(SdlOutput, SeekingWhilePausedSoundsNothing) {
    TempDir dir;
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnvironment capture("SDL_DISKAUDIOFILE", dir.file("capture.raw"));
    const std::int64_t frames = 44100;
    {
        SdlAudioOutput output;
        SdlPlayer player(output);
        player.device.FileName = dir.file("song.wav");
        writeCounterSong(player.device.FileName, 0, frames);
        player.device.Open();
        PLAY_OR_SKIP(player.device);
        runEventLoopFor(100);
        player.device.Pause();
        for (int seek = 0; seek < 20; ++seek) {
            player.device.SetPosition(200 + 10 * seek);
            player.device.Play();
            if (seek == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the event is slow
            // On the first seek this comes 50 ms after Play, and the position must still be the
            // one sought: nothing may sound before the event has ended.
            EXPECT_EQ(player.device.Position(), 200 + 10 * seek);
            player.device.Pause();
            // Gives the output time to sound something between the seeks, which would show as an
            // extra stretch in the capture.
            runEventLoopFor(5);
        }
        EXPECT_EQ(player.device.Position(), 390);
        // The last seek was 200 + 10 * 19 = 390 ms; this Pause resumes from there.
        player.device.Pause();
        // Counts only Successful, as the repeated plays may leave other notices in the list, which
        // endsSuccessfully would reject.
        ASSERT_TRUE(runEventLoopUntil(
            [&] {
                return std::count(player.recorder.notices.begin(), player.recorder.notices.end(),
                                  NotifyResult::Successful) == 1;
            },
            NoticeTimeoutMs));
    }
    std::vector<std::int16_t> samples;
    for (const float sample : readRawFloats(dir.file("capture.raw")))
        samples.push_back(static_cast<std::int16_t>(sample * 32768.0f));
    const std::vector<HeardStretch> heard = counterStretches(samples);
    ASSERT_EQ(heard.size(), 2u) << "the song up to the pause, then from the last seek's point on";
    EXPECT_EQ(heard[0].firstSongFrame, 0);
    // 390 ms at 44100 Hz is frame 17199, exact without rounding.
    EXPECT_EQ(heard[1].firstSongFrame, 44100 * 390 / 1000);
    EXPECT_EQ(heard[1].firstSongFrame + heard[1].frames(), frames);
}

// One voice's file stalls for longer than it has decoded ahead: that voice goes silent until the read
// returns and then goes on, the other one sounds on without a gap, and the commands on the stalled device
// return while its read still hangs.
TEST(SdlOutput, AStalledReadSilencesOnlyItsOwnVoice) {
    TempDir dir;
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnvironment capture("SDL_DISKAUDIOFILE", dir.file("capture.raw"));
    const std::int64_t steadyFrames = 44100 * 2;
    // 44100 * 4 / 5 is 35280 bytes, which at 4 bytes a stereo frame is 8820 frames; the 44 before
    // it is the usual length of a plain WAV header.
    const Fault stall{44 + 44100 * 4 / 5, std::chrono::milliseconds(1200), {}}; // 0.2 s into the sound
    {
        SdlAudioOutput output;
        SdlPlayer steady(output);
        SdlPlayer stalling(output);
        stalling.device.setFileOpener(openWithFault(stall));
        steady.device.FileName = dir.file("steady.wav");
        stalling.device.FileName = dir.file("stalling.wav");
        writeSamples(steady.device.FileName, std::vector<float>(2 * steadyFrames, 0.25f));
        writeSamples(stalling.device.FileName, std::vector<float>(2 * 44100, 0.125f));
        steady.device.Open();
        stalling.device.Open();
        PLAY_OR_SKIP(steady.device);
        stalling.device.Play();
        ASSERT_TRUE(runEventLoopUntil([&] { return *stall.stalling == 1; }, NoticeTimeoutMs));
        // Half of the 1200 ms stall: long enough for the decoded sound to run out, with as much
        // left for the commands below to be given while the read still hangs.
        runEventLoopFor(600);
        const std::int32_t stalledAt = stalling.device.Position();
        EXPECT_LT(stalledAt, 300) << "it sounds only what it had decoded";
        stalling.device.Pause();
        stalling.device.Pause();
        stalling.device.SetPosition(100);
        stalling.device.Play();
        stalling.device.Stop();
        EXPECT_EQ(*stall.stalling, 1) << "the commands did not wait for the read";
        // Two plays were started and neither reached its end. Taking their notices here leaves the
        // list empty for endsSuccessfully below.
        EXPECT_EQ(stalling.recorder.deliver(), (Notices{NotifyResult::Aborted, NotifyResult::Aborted}));
        stalling.device.Play();
        ASSERT_TRUE(endsSuccessfully(stalling));
        ASSERT_TRUE(endsSuccessfully(steady));
    }
    const std::vector<float> captured = readRawFloats(dir.file("capture.raw"));
    const auto first = std::find_if(captured.begin(), captured.end(), [](float s) { return s != 0; });
    // The base of the reverse iterator lies one past the last nonzero sample, so first and last
    // enclose the whole sound without the silence around it.
    const auto last = std::find_if(captured.rbegin(), captured.rend(), [](float s) { return s != 0; }).base();
    // The steady voice is heard alone as 0.25 or together with the other as 0.375. A lone 0.125,
    // where the restarted voice outlasts it, is not counted.
    const auto steadySamples = std::count_if(first, last, [](float s) { return s == 0.25f || s == 0.375f; });
    EXPECT_EQ(steadySamples, 2 * steadyFrames) << "the steady voice is whole";
    EXPECT_EQ(std::find(first, first + 2 * steadyFrames, 0.0f), first + 2 * steadyFrames) << "and has no gap";
    EXPECT_GT(std::count(first, last, 0.25f), 2 * 44100 / 2) << "the stalled voice was silent meanwhile";
}

} // namespace
