#include "media/media_device.h"
#include "media/sdl/sdl_audio_output.h"
#include "media/timeline/audio_output.h"
#include "support/disk_capture.h"
#include "support/event_loop.h"
#include "support/faulty_bytes.h"
#include "support/notice_recorder.h"
#include "support/scoped_environment.h"
#include "support/sink_recording.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/failure.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

// The media devices on the SDL output, played through SDL's dummy and disk drivers (which always exist, so
// a failure to play is a fault) and a private PulseAudio server. They wait for real sound, most of them a
// few hundred milliseconds of it.
namespace {

using SteadyClock = std::chrono::steady_clock;

struct SdlPlayer {
    explicit SdlPlayer(SdlAudioOutput& output, std::string laneName = "Song list")
        : device(DeviceType::WaveAudio, output, std::move(laneName)) {}
    // Writes a tone of `milliseconds` into `fileName` and opens the device on it.
    void openTone(const std::string& fileName, std::int64_t milliseconds, WavSpec wav = {}) {
        device.FileName = fileName;
        writeTone(fileName, milliseconds, wav);
        device.Open();
    }
    // The same with a song of counter values (see counterStretches), `frames` long.
    void openCounterSong(const std::string& fileName, std::int64_t frames) {
        device.FileName = fileName;
        writeCounterSong(fileName, 0, frames);
        device.Open();
    }
    MediaDevice device;
    NoticeRecorder recorder{device};
};

constexpr int NoticeTimeoutMs = 5000;

bool endsSuccessfully(SdlPlayer& player) {
    return QTest::qWaitFor([&] { return !player.recorder.notices.empty(); }, NoticeTimeoutMs) &&
           player.recorder.deliver() == Notices{NotifyResult::Successful};
}

TEST(SdlPlayback, EveryWaveVariantPlaysToItsEndAndTheOutputStaysOpenBetween) {
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    SdlAudioOutput output;
    SdlPlayer player(output);
    const WavSpec variants[] = {
        {44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        {48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {96000, 4, SF_FORMAT_WAVEX | SF_FORMAT_PCM_32},
        {22050, 6, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
        {44100, 12, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
        {11025, 1, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
        // Rates far from the device's: a conversion of a few frames to seconds, or of a million a second.
        {20, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {1'000'000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    };
    for (const WavSpec& wav : variants) {
        SCOPED_TRACE(testing::Message() << wav.sampleRate << " Hz, " << wav.channels << " ch, format "
                                        << std::hex << wav.format);
        player.openTone(dir.file("v.wav"), 100, wav);
        EXPECT_NO_THROW(player.device.Play());
        EXPECT_TRUE(output.hasSoundAhead());
        EXPECT_TRUE(endsSuccessfully(player));
        EXPECT_EQ(player.device.Position(), player.device.Length());
        EXPECT_FALSE(output.hasSoundAhead());
        EXPECT_TRUE(output.isOpen());
    }
}

TEST(SdlPlayback, PausingTheOnlyDeviceSilencesTheOutput) {
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    SdlAudioOutput output;
    SdlPlayer player(output);
    player.openTone(dir.file("a.wav"), 100);
    player.device.Play();
    player.device.Pause();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !output.hasSoundAhead(); }, NoticeTimeoutMs))
        << "once its fade is out";
    player.device.Pause();
    EXPECT_TRUE(output.hasSoundAhead());
    EXPECT_TRUE(endsSuccessfully(player));
}

TEST(SdlPlayback, LeavesInterruptAndTerminateToTheProgram) {
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    SdlAudioOutput output;
    SdlPlayer player(output);
    player.openTone(dir.file("a.wav"), 50);
    player.device.Play();
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

TEST(SdlPlayback, TheCaptureHoldsExactlyTheFilesSamples) {
    const DiskCapture capture;
    const TempDir& dir = capture.dir;
    std::vector<float> samples(2 * 44100 /
                               5); // 200 ms, every sample nonzero and different from its neighbours
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<float>(static_cast<int>(i % 2000) - 1000 + (i % 2000 < 1000 ? 0 : 1)) / 32768.0f;
    {
        SdlAudioOutput output;
        SdlPlayer player(output);
        player.device.FileName = dir.file("exact.wav");
        writeSamples(player.device.FileName, samples);
        player.device.Open();
        player.device.Play();
        ASSERT_TRUE(endsSuccessfully(player));
    } // closing the output ends the capture file
    const std::vector<float> captured = capture.samples();
    const auto first = std::find_if(captured.begin(), captured.end(), [](float s) { return s != 0; });
    ASSERT_GE(captured.end() - first, static_cast<std::ptrdiff_t>(samples.size()));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), first));
    EXPECT_TRUE(std::all_of(first + static_cast<std::ptrdiff_t>(samples.size()), captured.end(),
                            [](float s) { return s == 0; }));
}

TEST(SdlPlayback, TwoDevicesSoundTogether) {
    const DiskCapture capture;
    const TempDir& dir = capture.dir;
    const std::size_t shortFrames = 44100 / 10;
    {
        SdlAudioOutput output;
        SdlPlayer longer(output);
        SdlPlayer shorter(output);
        longer.device.FileName = dir.file("long.wav");
        shorter.device.FileName = dir.file("short.wav");
        writeSamples(longer.device.FileName, std::vector<float>(2 * 44100 * 4 / 10, 0.25f));
        writeSamples(shorter.device.FileName, std::vector<float>(2 * shortFrames, 0.125f));
        longer.device.Open();
        shorter.device.Open();
        longer.device.Play();
        shorter.device.Play();
        ASSERT_TRUE(endsSuccessfully(shorter));
        ASSERT_TRUE(endsSuccessfully(longer));
    }
    const std::vector<float> captured = capture.samples();
    EXPECT_EQ(std::count(captured.begin(), captured.end(), 0.375f),
              static_cast<std::ptrdiff_t>(2 * shortFrames));
    EXPECT_TRUE(std::all_of(captured.begin(), captured.end(),
                            [](float s) { return s == 0 || s == 0.25f || s == 0.375f || s == 0.125f; }));
}

// Seeking while paused moves the song and sounds nothing of the new point until it is resumed, as the -3
// and +3 buttons do it: each seek is a Position write, a Play and a Pause in one event. (An output period
// that falls between that Play and Pause may sound a few faded milliseconds, no song stretch.)
TEST(SdlPlayback, SeekingWhilePausedSoundsNothing) {
    const DiskCapture capture;
    const TempDir& dir = capture.dir;
    const std::int64_t frames = 44100;
    std::int32_t resumedAt = 0;
    {
        SdlAudioOutput output;
        SdlPlayer player(output);
        player.openCounterSong(dir.file("song.wav"), frames);
        player.device.Play();
        runEventLoopFor(100);
        player.device.Pause();
        for (int seek = 0; seek < 20; ++seek) {
            player.device.SetPosition(200 + 10 * seek);
            player.device.Play();
            player.device.Pause();
            EXPECT_NEAR(player.device.Position(), 200 + 10 * seek, 30);
            runEventLoopFor(5);
        }
        resumedAt = player.device.Position();
        EXPECT_NEAR(resumedAt, 390, 30);
        player.device.Pause();
        ASSERT_TRUE(runEventLoopUntil(
            [&] {
                return std::count(player.recorder.notices.begin(), player.recorder.notices.end(),
                                  NotifyResult::Successful) == 1;
            },
            NoticeTimeoutMs));
    }
    const std::vector<std::int16_t> samples = capture.shorts();
    // The fades of the cuts are no counter values: what is left is what sounded as it is.
    std::vector<HeardStretch> heard = counterStretches(samples);
    std::erase_if(heard, [](const HeardStretch& stretch) { return stretch.frames() < 2048; });
    ASSERT_EQ(heard.size(), 2u) << "the song up to the pause, then from the last seek's point on";
    EXPECT_EQ(heard[0].firstSongFrame, 0);
    EXPECT_NEAR(static_cast<double>(heard[1].firstSongFrame), 44100.0 * resumedAt / 1000, 441)
        << "after its fade in";
    EXPECT_EQ(heard[1].firstSongFrame + heard[1].frames(), frames);
}

// One device's file stalls for longer than it has decoded ahead: that device goes silent until the read
// returns and then goes on, the other one sounds on without a gap, and the commands on the stalled device
// return while its read still hangs.
TEST(SdlPlayback, AStalledReadSilencesOnlyItsOwnDevice) {
    const DiskCapture capture;
    const TempDir& dir = capture.dir;
    const std::int64_t steadyFrames = 44100 * 2;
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
        steady.device.Play();
        stalling.device.Play();
        ASSERT_TRUE(runEventLoopUntil([&] { return *stall.stalling == 1; }, NoticeTimeoutMs));
        const std::int32_t steadyAtStall = steady.device.Position();
        ASSERT_TRUE(runEventLoopUntil([&] { return steady.device.Position() >= steadyAtStall + 600; },
                                      NoticeTimeoutMs))
            << "the other device sounds on for 600 ms of the stall";
        const std::int32_t stalledAt = stalling.device.Position();
        EXPECT_LT(stalledAt, 300) << "it sounds only what it had decoded";
        stalling.device.Pause();
        stalling.device.Pause();
        stalling.device.SetPosition(100);
        stalling.device.Play();
        stalling.device.Stop();
        EXPECT_EQ(*stall.stalling, 1) << "the commands did not wait for the read";
        EXPECT_EQ(stalling.recorder.deliver(), (Notices{NotifyResult::Aborted, NotifyResult::Aborted}));
        stalling.device.Play();
        ASSERT_TRUE(endsSuccessfully(stalling));
        ASSERT_TRUE(endsSuccessfully(steady));
    }
    const std::vector<float> captured = capture.samples();
    const auto first = std::find_if(captured.begin(), captured.end(), [](float s) { return s != 0; });
    const auto last = std::find_if(captured.rbegin(), captured.rend(), [](float s) { return s != 0; }).base();
    const auto steadySamples = std::count_if(
        first, last, [](float s) { return s >= 0.25f && s <= 0.375f; }); // the other's fades between the two
    EXPECT_EQ(steadySamples, 2 * steadyFrames) << "the steady device is whole";
    EXPECT_EQ(std::find(first, first + 2 * steadyFrames, 0.0f), first + 2 * steadyFrames) << "and has no gap";
    EXPECT_GT(std::count(first, last, 0.25f), 2 * 44100 / 2) << "the stalled device was silent meanwhile";
}

// A song paused, moved on by +3 while paused and left so for longer than the idle close, goes on at once
// when resumed: in the first buffers of the device that opens again.
TEST(SdlPlayback, ResumeAfterTheIdleCloseSoundsAtOnce) {
    const DiskCapture capture;
    const TempDir& dir = capture.dir;
    const std::int64_t frames = 44100 * 6;
    std::int32_t resumedAt = 0;
    {
        SdlAudioOutput output;
        SdlPlayer player(output);
        player.openCounterSong(dir.file("song.wav"), frames);
        player.device.Play();
        ASSERT_TRUE(runEventLoopUntil([&] { return player.device.Position() >= 200; }, NoticeTimeoutMs));
        player.device.Pause();
        resumedAt = player.device.Position() + 3000;
        player.device.SetPosition(resumedAt);
        player.device.Play();
        player.device.Pause();
        EXPECT_EQ(player.recorder.deliver(), Notices{NotifyResult::Aborted}) << "the first play, moved";
        ASSERT_TRUE(runEventLoopUntil([&] { return !output.isOpen(); }, 15'000));
        runEventLoopFor(300);
        player.device.Pause();
        ASSERT_TRUE(endsSuccessfully(player));
    }
    const std::vector<std::int16_t> samples = capture.shorts();
    std::vector<HeardStretch> heard = counterStretches(samples);
    std::erase_if(heard, [](const HeardStretch& stretch) { return stretch.frames() < 2048; });
    ASSERT_EQ(heard.size(), 1u) << "the device that opened again wrote the file anew";
    EXPECT_LE(heard[0].firstFrame, 2 * 1024 + 441) << "the first buffers, and the fade in";
    EXPECT_NEAR(static_cast<double>(heard[0].firstSongFrame), resumedAt * 44.1, 441);
    EXPECT_EQ(heard[0].firstSongFrame + heard[0].frames(), frames);
}

// A sound server that stops (SIGSTOP, as a wedged server does) while a song plays: the loss ends the play
// as a failure, and the next Play and the output's end (File > Exit) leave the event thread at once.
TEST(SdlPlayback, AStoppedServerFreezesNeitherPlayNorExit) {
    TempDir dir;
    SoundServer server(SoundServer::Kind::PulseAudio);
    const SoundServer::Client client(server, "pulseaudio");
    ASSERT_TRUE(server.start()) << server.reason();
    // A hang is one until the watchdog wakes the server; this bound only keeps a loaded machine from failing.
    constexpr double NoWaitMs = 500;
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        const auto until = SteadyClock::now() + std::chrono::seconds(4);
        while (!done && SteadyClock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.signal(SIGCONT);
    });
    {
        auto output = std::make_unique<SdlAudioOutput>();
        auto player = std::make_unique<SdlPlayer>(*output);
        player->openTone(dir.file("a.wav"), 30'000);
        player->device.Play();
        ASSERT_TRUE(runEventLoopUntil([&] { return player->device.Position() >= 100; }, NoticeTimeoutMs));
        server.signal(SIGSTOP);
        ASSERT_TRUE(runEventLoopUntil([&] { return !player->recorder.notices.empty(); }, NoticeTimeoutMs));
        EXPECT_EQ(player->recorder.notices, Notices{NotifyResult::Failure});
        const auto playing = SteadyClock::now();
        try {
            player->device.Play();
        } catch (const MediaFailure&) {
        }
        EXPECT_LT(msSince(playing), NoWaitMs) << "Play returned at once";
        const auto exiting = SteadyClock::now();
        player.reset();
        output.reset();
        EXPECT_LT(msSince(exiting), NoWaitMs) << "the output's end returned at once";
    }
    done = true;
    watchdog.join();
    EXPECT_TRUE(SdlDevices::settle(std::chrono::milliseconds(NoticeTimeoutMs)));
}

// A device stream that falls behind the wall clock (a card whose clock is slow, dropouts): here one that
// takes sound at half the pace. A Play long after a song's end sounds at once, where the stream is then,
// not where the time since that end would put it.
TEST(SdlPlayback, APlayLongAfterAnEndSoundsAtOnceOnAStreamThatFellBehind) {
    const DiskCapture capture;
    const TempDir& dir = capture.dir;
    // 1024 frames every 46 ms: half of 44.1 kHz.
    const ScopedEnvironment pace("SDL_DISKAUDIODELAY", "46");
    const std::int64_t frames = 44100 / 2;
    std::uintmax_t playedAtByte = 0;
    {
        SdlAudioOutput output;
        SdlPlayer player(output);
        player.openCounterSong(dir.file("song.wav"), frames);
        player.device.Play();
        ASSERT_TRUE(endsSuccessfully(player));
        runEventLoopFor(1000);
        playedAtByte = std::filesystem::file_size(dir.file("capture.raw"));
        player.device.SetPosition(0);
        player.device.Play();
        ASSERT_TRUE(endsSuccessfully(player));
    }
    const std::vector<std::int16_t> samples = capture.shorts();
    const std::vector<HeardStretch> heard = counterStretches(samples);
    ASSERT_EQ(heard.size(), 2u);
    const auto playedAt = static_cast<std::int64_t>(playedAtByte / (2 * sizeof(float)));
    EXPECT_LE(heard[1].firstFrame, playedAt + 2 * 1024) << "within the buffers after the Play";
}

// The SDL output, with a wait after every stop of a play long enough for SDL's audio thread to ask for
// sound in between: what a command made of several lane calls leaves the lane with halfway through.
class StopWaitingOutput : public AudioOutput {
public:
    std::unique_ptr<AudioLane> openLane(const std::string& name, AudioLane::Listener& listener) override {
        return std::make_unique<Lane>(sdl.openLane(name, listener));
    }
    SdlAudioOutput sdl;

private:
    class Lane : public AudioLane {
    public:
        explicit Lane(std::unique_ptr<AudioLane> lane) : m_lane(std::move(lane)) {}
        int rateFor(int fileRate, bool queued) const override { return m_lane->rateFor(fileRate, queued); }
        void play(AudioSource& source, std::uint64_t id, bool fadeIn) override {
            m_lane->play(source, id, fadeIn);
        }
        bool queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames) override {
            return m_lane->queue(source, id, gapFrames);
        }
        bool move(std::uint64_t id, std::int64_t gapFrames) override { return m_lane->move(id, gapFrames); }
        void stop(std::uint64_t id) override {
            m_lane->stop(id);
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }
        void setPaused(std::uint64_t id, bool paused) override { m_lane->setPaused(id, paused); }
        std::int64_t framesHeard(std::uint64_t id) const override { return m_lane->framesHeard(id); }

    private:
        std::unique_ptr<AudioLane> m_lane;
    };
};

// Every command that cuts a playing song with a song cued right behind it (an interval of 0): nothing of
// the cued song is heard, however the lane's calls and SDL's requests for sound fall between each other.
TEST(SdlPlayback, ACutPlayLetsNothingOfItsCueThrough) {
    const std::pair<const char*, std::function<void(MediaDevice&)>> cuts[] = {
        {"Stop", [](MediaDevice& device) { device.Stop(); }},
        {"Position write", [](MediaDevice& device) { device.SetPosition(0); }},
        {"Play", [](MediaDevice& device) { device.Play(); }},
    };
    for (const auto& [name, cut] : cuts) {
        SCOPED_TRACE(name);
        const DiskCapture capture;
        {
            StopWaitingOutput output;
            MediaDevice device(DeviceType::WaveAudio, output, "Song list");
            const std::string next = capture.dir.file("next.wav");
            writeCounterSong(next, 1, 44100);
            device.FileName = capture.dir.file("song.wav");
            writeCounterSong(device.FileName, 0, 44100 * 5);
            device.Open();
            device.Play();
            device.Cue(next, 0);
            ASSERT_TRUE(runEventLoopUntil([&] { return device.Position() >= 200; }, NoticeTimeoutMs));
            cut(device);
            runEventLoopFor(300);
            device.Close();
        }
        for (const HeardStretch& stretch : counterStretches(capture.shorts()))
            EXPECT_NE(stretch.song, 1)
                << stretch.frames() << " frames of the cued song at frame " << stretch.firstFrame;
    }
}

} // namespace
