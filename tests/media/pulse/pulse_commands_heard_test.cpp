#include "media/decode/byte_source.h"
#include "media/decode/sound_file.h"
#include "media/media_device.h"
#include "media/pulse/pulse_audio_output.h"
#include "media/timeline/pause_limit.h"
#include "support/event_loop.h"
#include "support/faulty_bytes.h"
#include "support/half_core_load.h"
#include "support/notice_recorder.h"
#include "support/playing_with_next_cued.h"
#include "support/sink_recording.h"
#include "support/song_formats.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// What the user hears of the commands on the song list's and the preview's devices, on private PulseAudio and
// PipeWire servers whose null sink is recorded: cuts whose following sound comes at once, whatever the format
// and however slow its decoder; pauses that rest; first songs heard from their first frame.
namespace {

constexpr int Rate = 44100;
// A cut's fade at each side, and the few frames of a tone's zero crossing: what a cut may leave below the
// level of sound. The sanitizers' builds run the program several times slower: there, with the machine
// busy beyond the test's own load, a cut is now and then heard a block of the sink late (50 ms of silence
// before the fade on the null sink, more where the sink rewinds), so the bound is twice the 60 ms in which
// a cut must be heard, as the output's own tests loosen theirs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::int64_t CutSilenceFrames = Rate * 120 / 1000;
#else
constexpr std::int64_t CutSilenceFrames = Rate * 2 / 1000;
#endif

// The bytes of a file on a share that is slow to move in: a read far from where the last one ended waits
// first, as a seek over the network does.
class SlowSeekBytes : public ByteSource {
public:
    SlowSeekBytes(const std::string& fileName, std::chrono::milliseconds wait)
        : m_descriptor(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC)), m_wait(wait) {
        if (m_descriptor < 0)
            throw std::runtime_error("cannot open fixture " + fileName);
    }
    ~SlowSeekBytes() override { ::close(m_descriptor); }
    SlowSeekBytes(const SlowSeekBytes&) = delete;
    SlowSeekBytes& operator=(const SlowSeekBytes&) = delete;

    std::int64_t size() override {
        struct stat info {};
        return ::fstat(m_descriptor, &info) == 0 ? info.st_size : 0;
    }
    std::int64_t readAt(void* bytes, std::int64_t size, std::int64_t offset, std::string&) override {
        if (m_next >= 0 && std::abs(offset - m_next) > FarBytes)
            std::this_thread::sleep_for(m_wait);
        const ssize_t got = ::pread(m_descriptor, bytes, static_cast<std::size_t>(size), offset);
        m_next = offset + std::max<ssize_t>(got, 0);
        return got;
    }

private:
    static constexpr std::int64_t FarBytes = 1 << 16;
    int m_descriptor;
    std::chrono::milliseconds m_wait;
    std::int64_t m_next = -1;
};

struct CutCase {
    const char* format;
    // 0: the file's bytes come at once.
    int seekWaitMs;
    // A share slow to open holds the event thread between a Next's stop and its play, as a busy machine
    // does for a few milliseconds; 0: the file opens at once.
    int openWaitMs;
};
const CutCase cutCases[] = {{"wav", 0, 0}, {"flac", 0, 0},  {"ogg", 0, 0},   {"opus", 0, 0},
                            {"mp3", 0, 0}, {"wav", 300, 0}, {"opus", 0, 20}, {"wav", 0, 40}};

struct ServerSetup {
    const char* name;
    SoundServer::Kind kind;
};
void PrintTo(const ServerSetup& setup, std::ostream* out) {
    *out << setup.name;
}
const ServerSetup servers[] = {{"PulseAudio", SoundServer::Kind::PulseAudio},
                               {"PipeWirePulse", SoundServer::Kind::PipeWire}};
// Cuts are heard on a sink that rewinds too: PulseAudio then takes back what it mixed ahead at a cork.
const ServerSetup cutServers[] = {{"PulseAudio", SoundServer::Kind::PulseAudio},
                                  {"PulseAudioRewinding", SoundServer::Kind::PulseAudioRewinding},
                                  {"PipeWirePulse", SoundServer::Kind::PipeWire}};

// Fades on all three too. Disabled on the sink that rewinds for the tests' recording of it: the pause lands
// at its frame there as well, but the monitor misses the resume's first 1284 to 1303 frames (29 ms), as it
// misses the start of every stream on that sink (the song's first 1794 frames in the same run). paplay's
// streams lose their start there alike (25 to 2205 frames of a counter WAV in four runs, none on the sink
// without rewinds): the monitor's, not the program's.
const ServerSetup fadeServers[] = {{"PulseAudio", SoundServer::Kind::PulseAudio},
                                   {"DISABLED_PulseAudioRewinding", SoundServer::Kind::PulseAudioRewinding},
                                   {"PipeWirePulse", SoundServer::Kind::PipeWire}};

class PulseCommandsHeardTest : public ::testing::TestWithParam<ServerSetup> {
protected:
    PulseCommandsHeardTest() : server(GetParam().kind, Rate), client(server, "dummy") {}

    SoundServer server;
    SoundServer::Client client;
};

class PulseFadesHeardTest : public PulseCommandsHeardTest {};

class PulseCutsHeardTest : public PulseCommandsHeardTest {
protected:
    // +3 s and -3 s seeks, a Play over the playing song and Next, in a recording: the longest silence
    // between the first sound and the last, or -1 with `miss` set when a step did not sound.
    std::int64_t playCuts(const std::string& first, const std::string& second, const CutCase& cut,
                          std::string& miss) {
        if (!server.startRecording()) {
            miss = "the recording did not start";
            return -1;
        }
        {
            PulseAudioOutput output;
            MediaDevice device(DeviceType::AutoSelect, output, "Song list");
            if (cut.seekWaitMs > 0)
                device.setFileOpener([wait = cut.seekWaitMs](const std::string& fileName, DeviceType type) {
                    return std::make_unique<SoundFile>(
                        fileName, type,
                        std::make_unique<SlowSeekBytes>(fileName, std::chrono::milliseconds(wait)));
                });
            if (cut.openWaitMs > 0)
                device.setFileOpener([wait = cut.openWaitMs](const std::string& fileName, DeviceType type) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
                    return std::make_unique<SoundFile>(fileName, type);
                });
            device.FileName = first;
            device.Open();
            device.Play();
            if (!runEventLoopUntil([&] { return device.Position() > 1000; }, 3000))
                miss = "the song was not heard";
            for (const int by : {3000, -3000}) {
                device.SetPosition(device.Position() + by);
                device.Play();
                runEventLoopFor(700);
            }
            device.Play();
            runEventLoopFor(700);
            device.Stop();
            device.FileName = second;
            device.Open();
            device.Play();
            if (!runEventLoopUntil([&] { return device.Position() > 500; }, 3000))
                miss = "the next song was not heard";
            device.Stop();
            runEventLoopFor(200);
        }
        return longestSilence(server.stopRecording());
    }
};

// The sound after +3 s and -3 s seeks, a Play over the playing song and Next is decoded before the server's
// buffer is dropped, so it follows the fade at once, quiet and with half the cores busy; a share slow to
// move in is waited for while the server plays on, not heard as silence after the cut, and one slow to open
// the next song holds the stop of the song before it until the next one plays.
TEST_P(PulseCutsHeardTest, SeeksPlayOverAndNextLeaveNoSilenceInAnyFormat) {
    ASSERT_TRUE(server.start()) << server.reason();
    const TempDir dir;
    std::string report;
    for (const bool loaded : {false, true}) {
        const std::unique_ptr<HalfCoreLoad> load = loaded ? std::make_unique<HalfCoreLoad>() : nullptr;
        for (const CutCase& cut : cutCases) {
            const SongFormat& format = songFormat(cut.format);
            const std::string first =
                writeToneSong(dir.file(std::string("first-") + cut.format), format, 60000);
            const std::string second =
                writeToneSong(dir.file(std::string("second-") + cut.format), format, 3000);
            std::string miss;
            const std::int64_t silence = playCuts(first, second, cut, miss);
            const std::string name = std::string(cut.format) + (cut.seekWaitMs > 0 ? " slow to seek" : "") +
                                     (cut.openWaitMs > 0 ? " slow to open" : "") +
                                     (loaded ? ", loaded" : ", quiet");
            std::cerr << name << ": longest silence " << silence * 1000.0 / Rate << " ms\n";
            if (!miss.empty())
                report += name + ": " + miss + "\n";
            else if (silence > CutSilenceFrames)
                report += name + ": " + std::to_string(silence) + " frames of silence\n";
        }
    }
    EXPECT_EQ(report, "");
}

// Pause in the first of two songs with the next one cued behind it: the stream corks once the fade is
// heard, closes after the longest pause (not before it), and Resume after that sounds at once again.
TEST_P(PulseCommandsHeardTest, APauseWithTheNextSongCuedRestsAndClosesAfterTheLongestPause) {
    ASSERT_TRUE(server.start()) << server.reason();
    const TempDir dir;
    PlayingWithNextCued playing(dir, "song");
    MediaDevice& device = playing.device;
    ASSERT_TRUE(runEventLoopUntil([&] { return device.Position() > 500; }, 3000));
    device.Pause();
    EXPECT_TRUE(runEventLoopUntil([&] { return server.corked("Song list") == "yes"; }, 1000))
        << "the paused stream is " << server.corked("Song list");
    const std::int32_t pausedAt = device.Position();
    runEventLoopFor(LongestPauseMs - 1500);
    EXPECT_EQ(server.streams(), 1) << "closed within the longest pause";
    EXPECT_TRUE(runEventLoopUntil([&] { return server.streams() == 0; }, 2500)) << "still open";
    EXPECT_EQ(device.Position(), pausedAt);
    device.Pause();
    EXPECT_TRUE(runEventLoopUntil([&] { return device.Position() > pausedAt + 300; }, 1000))
        << "the resume does not sound";
}

// Pause, Resume and a seek on a counter song, each heard as its fade: the sound after the pause's fade goes
// on from the frame after it, no frame the sink played before the cut is played again, and the seek's new
// place follows the fade at once.
TEST_P(PulseFadesHeardTest, ACutIsHeardOnceAsItsFade) {
    ASSERT_TRUE(server.start()) << server.reason();
    const TempDir dir;
    const std::string song = writeCounterSongAs(dir.file("counter"), songFormat("wav"), 0, Rate * 30);
    ASSERT_TRUE(server.startRecording());
    std::int32_t seekTo = 0;
    {
        PulseAudioOutput output;
        MediaDevice device(DeviceType::AutoSelect, output, "Song list");
        device.FileName = song;
        device.Open();
        device.Play();
        ASSERT_TRUE(runEventLoopUntil([&] { return device.Position() > 1000; }, 3000));
        device.Pause();
        runEventLoopFor(600);
        device.Pause();
        runEventLoopFor(700);
        seekTo = device.Position() + 3000;
        device.SetPosition(seekTo);
        device.Play();
        runEventLoopFor(700);
        device.Stop();
        runEventLoopFor(300);
    }
    for (const auto& recording : server.stopRecording()) {
        std::vector<HeardStretch> heard = counterStretches(recording);
        std::erase_if(heard, [](const HeardStretch& s) { return s.frames() <= 100; });
        // A block this recorder lost from the monitor splits a stretch; the other recorder has it.
        if (heard.size() != 3)
            continue;
        const std::int64_t fades = 2 * 256;
        const std::int64_t resumed = heard[1].firstSongFrame - (heard[0].firstSongFrame + heard[0].frames());
        std::cerr << GetParam().name << ": resumed " << resumed - fades << " frames after the pause's fade\n";
        EXPECT_NEAR(resumed, fades, 2) << "frames heard twice (below) or skipped (above) at the resume";
        const std::int64_t seekFrame = std::int64_t{seekTo} * Rate / 1000;
        EXPECT_NEAR(heard[2].firstSongFrame, seekFrame + 256, 2 * Rate / 100) << "the seek's new place";
        EXPECT_LE(heard[2].firstFrame - heard[1].endFrame, fades + 2)
            << "the seek's sound does not follow its fade";
        return;
    }
    FAIL() << "no recording holds the song in three stretches";
}

// How a song starts: on which device, with the next song cued (right after Play, or once the stream is up,
// as a cue renewed later is), and whether the share is slow to give its first bytes.
struct StartCase {
    const char* lane;
    bool cued;
    bool slowStart;
};
const StartCase startCases[] = {{"Song list", true, false},
                                {"Preview", false, false},
                                {"Song list", true, true},
                                {"Preview", false, true}};

// The first song of the list and a preview reach the sink from their first frame to their last, quiet and
// with half the cores busy, in every round, also when the next song is cued while the stream waits for the
// first song's sound.
TEST_P(PulseCommandsHeardTest, NoFrameOfASongIsLostAtPlay) {
    ASSERT_TRUE(server.start()) << server.reason();
    const TempDir dir;
    const std::int64_t songFrames = Rate;
    std::string report;
    for (const bool loaded : {false, true}) {
        const std::unique_ptr<HalfCoreLoad> load = loaded ? std::make_unique<HalfCoreLoad>() : nullptr;
        for (const SongFormat& format : songFormats()) {
            if (!format.exact)
                continue;
            const std::string first =
                writeCounterSongAs(dir.file(std::string("first-") + format.name), format, 0, songFrames);
            const std::string next =
                writeCounterSongAs(dir.file(std::string("next-") + format.name), format, 1, songFrames / 2);
            for (const StartCase& start : startCases)
                for (int round = 0; round < 2; ++round) {
                    const std::string name = std::string(format.name) + ", " + start.lane +
                                             (start.slowStart ? ", slow to start" : "") + ", round " +
                                             std::to_string(round) + (loaded ? ", loaded" : ", quiet");
                    if (!server.startRecording()) {
                        report += name + ": the recording did not start\n";
                        continue;
                    }
                    {
                        PulseAudioOutput output;
                        MediaDevice device(DeviceType::AutoSelect, output, start.lane);
                        NoticeRecorder ends(device);
                        if (start.slowStart)
                            device.setFileOpener(
                                openWithFault(Fault{1024, std::chrono::milliseconds(150), ""}));
                        device.FileName = first;
                        device.Open();
                        device.Play();
                        if (start.cued && start.slowStart)
                            runEventLoopUntil([&] { return !server.corked(start.lane).empty(); }, 1000);
                        if (start.cued)
                            device.Cue(next, 200);
                        // The next song is opened on the end's notice, as the song list does: Mode() says
                        // Stopped once the output has heard the end, before the event loop has handled it,
                        // and an Open in between ends the play as Aborted and drops the cue.
                        runEventLoopUntil([&] { return ends.notices.size() == 1; }, 4000);
                        if (start.cued) {
                            device.FileName = next;
                            device.Open();
                            device.Play();
                            runEventLoopUntil([&] { return ends.notices.size() == 2; }, 4000);
                        }
                        runEventLoopFor(200);
                    }
                    const Hearing hearing = hear(server.stopRecording(), true);
                    const std::size_t songs = start.cued ? 2 : 1;
                    if (hearing.songs.size() != songs) {
                        report += name + ": " + std::to_string(hearing.songs.size()) + " songs heard (" +
                                  describe(hearing) + ")\n";
                        continue;
                    }
                    for (const HeardSong& song : hearing.songs)
                        if (!song.found || song.firstSongFrame != 0 || song.lostFrames != 0 ||
                            song.frames != (song.song == 0 ? songFrames : songFrames / 2))
                            report += name + ": song " + std::to_string(song.song) + " from " +
                                      std::to_string(song.firstSongFrame) + ", " +
                                      std::to_string(song.frames) + " frames, " +
                                      std::to_string(song.lostFrames) + " lost\n";
                }
        }
    }
    EXPECT_EQ(report, "");
}

// Next in the last second of a song whose successor is cued, so that the stream holds the successor's first
// frames already: the successor starts over at once under the cut's fade and is heard to its last frame,
// once, with nothing of the cued sound over it.
TEST_P(PulseCommandsHeardTest, NextWhileTheStreamHoldsTheCuedSongIsHeardOnce) {
    ASSERT_TRUE(server.start()) << server.reason();
    const TempDir dir;
    const std::int64_t songFrames = Rate;
    const std::string first = writeCounterSongAs(dir.file("first"), songFormat("wav"), 0, songFrames);
    const std::string next = writeCounterSongAs(dir.file("next"), songFormat("wav"), 1, songFrames / 2);
    ASSERT_TRUE(server.startRecording());
    {
        PulseAudioOutput output;
        MediaDevice device(DeviceType::AutoSelect, output, "Song list");
        device.FileName = first;
        device.Open();
        device.Play();
        device.Cue(next, 200);
        EXPECT_TRUE(runEventLoopUntil([&] { return device.Position() > 700; }, 3000));
        device.Close();
        device.FileName = next;
        device.Open();
        device.Play();
        EXPECT_TRUE(runEventLoopUntil([&] { return device.Mode() == MediaMode::Stopped; }, 4000));
        runEventLoopFor(200);
    }
    const Hearing hearing = hear(server.stopRecording(), true);
    ASSERT_EQ(hearing.songs.size(), 2u) << describe(hearing);
    // The first song's fade runs over the first frames of the next, which then read as no song's.
    constexpr std::int64_t CutFadeFrames = 256;
    const HeardSong& song = hearing.songs[1];
    EXPECT_TRUE(song.found && song.firstSongFrame <= CutFadeFrames &&
                song.firstSongFrame + song.frames == songFrames / 2 && song.lostFrames == 0 &&
                song.repeatedFrames == 0)
        << describe(hearing);
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseFadesHeardTest, ::testing::ValuesIn(fadeServers),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Servers, PulseCutsHeardTest, ::testing::ValuesIn(cutServers),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Servers, PulseCommandsHeardTest, ::testing::ValuesIn(servers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
