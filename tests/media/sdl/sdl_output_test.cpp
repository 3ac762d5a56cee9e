#include "media/sdl/sdl_audio_output.h"
#include "support/counter_source.h"
#include "support/disk_capture.h"
#include "support/event_loop.h"
#include "support/scoped_environment.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "toolkit/failure.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>

// The SDL output's lanes, played through SDL's disk driver, which writes the device stream into a file
// that the tests read back, and against a private PulseAudio server for the faults of a server that hangs.
// They wait for real sound, at most a few hundred milliseconds of it unless a pause asks for more.
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int Rate = 44100;
constexpr int WaitMs = 5000;

std::int64_t firstNonzero(const std::vector<float>& heard, std::int64_t from = 0) {
    for (auto i = static_cast<std::size_t>(from); i < heard.size(); ++i)
        if (heard[i] != 0)
            return static_cast<std::int64_t>(i);
    return -1;
}

// The frames of `source` heard unfaded from `at` on, one after another from `frame` on.
std::int64_t runOf(const std::vector<float>& heard, std::int64_t at, const CounterSource& source,
                   std::int64_t frame) {
    std::int64_t length = 0;
    while (static_cast<std::size_t>(at + length) < heard.size() && frame + length < source.frames() &&
           heard[static_cast<std::size_t>(at + length)] == source.value(frame + length))
        ++length;
    return length;
}

// Where the sound of `source` goes on as it is (two frames in a row unfaded) from `at` on, and its frame
// there; {-1, -1} for nowhere.
std::pair<std::int64_t, std::int64_t> firstPlain(const std::vector<float>& heard, std::int64_t at,
                                                 const CounterSource& source) {
    const auto plain = [&](std::int64_t i) {
        const float sample = heard[static_cast<std::size_t>(i)];
        return sample != 0 && sample == source.value(source.frameOf(sample));
    };
    for (; static_cast<std::size_t>(at + 1) < heard.size(); ++at)
        if (plain(at) && plain(at + 1) &&
            source.frameOf(heard[static_cast<std::size_t>(at + 1)]) ==
                source.frameOf(heard[static_cast<std::size_t>(at)]) + 1)
            return {at, source.frameOf(heard[static_cast<std::size_t>(at)])};
    return {-1, -1};
}

bool heardAtLeast(const AudioLane& lane, std::uint64_t id, std::int64_t frames) {
    return runEventLoopUntil([&] { return lane.framesHeard(id) >= frames; }, WaitMs);
}

// For each interval of the song list, two plays queued one after the other: between the first one's last
// frame and the second one's first, exactly the interval's frames of silence.
TEST(SdlOutput, APauseQueuedBetweenTwoPlaysIsExactToTheFrame) {
    for (const int intervalMs : {0, 500, 2000, 10000}) {
        SCOPED_TRACE(testing::Message() << intervalMs << " ms");
        const std::int64_t gap = std::int64_t{Rate} * intervalMs / 1000;
        DiskCapture capture;
        CounterSource first(Rate / 5, 1.0f);
        CounterSource second(Rate / 5, 0.5f);
        {
            SdlAudioOutput output;
            LaneRecorder recorder;
            const std::unique_ptr<AudioLane> lane = output.openLane("Song list", recorder);
            lane->play(first, 1, false);
            ASSERT_TRUE(lane->queue(second, 2, gap));
            ASSERT_TRUE(runEventLoopUntil([&] { return recorder.hasEnded(2); }, WaitMs + intervalMs));
            EXPECT_EQ(recorder.ended(), (std::vector<std::uint64_t>{1, 2}));
        }
        const std::vector<float> heard = capture.left();
        const std::int64_t start = firstNonzero(heard);
        ASSERT_GE(start, 0);
        ASSERT_EQ(runOf(heard, start, first, 0), first.frames()) << "the first play whole";
        const std::int64_t next = firstNonzero(heard, start + first.frames());
        EXPECT_EQ(next - start - first.frames(), gap) << "silent frames between the two";
        EXPECT_EQ(runOf(heard, next, second, 0), second.frames()) << "the second play whole";
        EXPECT_EQ(firstNonzero(heard, next + second.frames()), -1);
    }
}

// What a cut sounds like from `at` on, where the source's frame `frame` would have followed unfaded: the
// gains of the faded frames up to the silence after them (each sample over the frame it stands for).
std::vector<float> fadeOut(const std::vector<float>& heard, std::int64_t at, const CounterSource& source,
                           std::int64_t frame) {
    std::vector<float> gains;
    for (; static_cast<std::size_t>(at) < heard.size() && heard[static_cast<std::size_t>(at)] != 0;
         ++at, ++frame)
        gains.push_back(heard[static_cast<std::size_t>(at)] / source.value(frame));
    return gains;
}

// The gains fall (or rise) to the other end in steps small enough not to click, over 2 to 20 ms.
void expectRamp(const std::vector<float>& gains, bool falling) {
    ASSERT_GE(gains.size(), static_cast<std::size_t>(Rate / 500)) << "at least 2 ms";
    EXPECT_LE(gains.size(), static_cast<std::size_t>(Rate / 50)) << "at most 20 ms";
    for (std::size_t i = 0; i < gains.size(); ++i) {
        const float before = i == 0 ? (falling ? 1.0f : 0.0f) : gains[i - 1];
        EXPECT_LE(std::abs(gains[i] - before), 0.05f) << "frame " << i << " of the ramp";
        EXPECT_TRUE(falling ? gains[i] <= before : gains[i] >= before) << "frame " << i << " of the ramp";
    }
}

// Stop and Pause fade out over a few milliseconds, Resume fades in from the frame after the pause's fade;
// a play heard to its end ends at full amplitude.
TEST(SdlOutput, CutsFadeOverAFewMillisecondsAndAnEndDoesNot) {
    DiskCapture capture;
    CounterSource stopped(Rate * 10, 1.0f / 65536);
    CounterSource paused(Rate * 10, 1.0f / 65536);
    CounterSource ending(Rate / 10, 1.0f / 65536);
    {
        SdlAudioOutput output;
        LaneRecorder recorder;
        const std::unique_ptr<AudioLane> lane = output.openLane("Song list", recorder);
        lane->play(stopped, 1, false);
        ASSERT_TRUE(heardAtLeast(*lane, 1, Rate / 10));
        lane->stop(1);
        ASSERT_TRUE(runEventLoopUntil([&] { return !output.hasSoundAhead(); }, WaitMs));
        lane->play(paused, 2, false);
        ASSERT_TRUE(heardAtLeast(*lane, 2, Rate / 10));
        lane->setPaused(2, true);
        ASSERT_TRUE(runEventLoopUntil([&] { return !output.hasSoundAhead(); }, WaitMs));
        runEventLoopFor(50);
        lane->setPaused(2, false);
        ASSERT_TRUE(heardAtLeast(*lane, 2, Rate / 5));
        lane->stop(2);
        ASSERT_TRUE(runEventLoopUntil([&] { return !output.hasSoundAhead(); }, WaitMs));
        lane->play(ending, 3, false);
        ASSERT_TRUE(runEventLoopUntil([&] { return recorder.hasEnded(3); }, WaitMs));
    }
    const std::vector<float> heard = capture.left();
    std::int64_t afterStop = 0;
    {
        SCOPED_TRACE("stop");
        const std::int64_t start = firstNonzero(heard);
        const std::int64_t whole = runOf(heard, start, stopped, 0);
        const std::vector<float> out = fadeOut(heard, start + whole, stopped, whole);
        expectRamp(out, true);
        afterStop = start + whole + static_cast<std::int64_t>(out.size());
    }
    {
        SCOPED_TRACE("pause and resume");
        const std::int64_t start = firstNonzero(heard, afterStop);
        ASSERT_EQ(heard[static_cast<std::size_t>(start)], paused.value(0));
        const std::int64_t whole = runOf(heard, start, paused, 0);
        const std::vector<float> out = fadeOut(heard, start + whole, paused, whole);
        expectRamp(out, true);
        const std::int64_t resumedAt =
            firstNonzero(heard, start + whole + static_cast<std::int64_t>(out.size()));
        const auto [plainAt, plainFrame] = firstPlain(heard, resumedAt, paused);
        ASSERT_GE(plainAt, 0);
        std::vector<float> in;
        for (std::int64_t at = resumedAt; at < plainAt; ++at)
            in.push_back(heard[static_cast<std::size_t>(at)] / paused.value(plainFrame - (plainAt - at)));
        expectRamp(in, false);
        EXPECT_NEAR(static_cast<double>(plainFrame - (plainAt - resumedAt)),
                    static_cast<double>(whole + static_cast<std::int64_t>(out.size())), 1.0)
            << "it goes on from the frame after the pause's fade";
        EXPECT_GT(runOf(heard, plainAt, paused, plainFrame), Rate / 20) << "then the song as it is";
    }
    {
        SCOPED_TRACE("end");
        std::int64_t at = static_cast<std::int64_t>(heard.size()) - 1;
        while (at >= 0 && heard[static_cast<std::size_t>(at)] == 0)
            --at;
        ASSERT_GE(at, ending.frames());
        EXPECT_EQ(runOf(heard, at - ending.frames() + 1, ending, 0), ending.frames());
    }
}

// A paused play keeps its place while the device is closed for being idle, whether or not a play is queued
// behind it, and sounds again at once when resumed: in the first buffer of the device that opens for it.
TEST(SdlOutput, APausedPlayResumedAfterTheIdleCloseGoesOnAtOnce) {
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "a play queued behind it" : "nothing queued");
        DiskCapture capture;
        CounterSource song(Rate * 10, 1.0f);
        CounterSource next(Rate, 0.5f);
        std::int64_t pausedAt = 0;
        {
            SdlAudioOutput output(std::chrono::milliseconds(300));
            LaneRecorder recorder;
            const std::unique_ptr<AudioLane> lane = output.openLane("Song list", recorder);
            lane->play(song, 1, false);
            if (queued) {
                ASSERT_TRUE(lane->queue(next, 2, 0));
            }
            ASSERT_TRUE(heardAtLeast(*lane, 1, Rate / 10));
            lane->setPaused(1, true);
            ASSERT_TRUE(runEventLoopUntil([&] { return !output.isOpen(); }, WaitMs));
            ASSERT_TRUE(SdlDevices::settle(std::chrono::milliseconds(WaitMs)));
            pausedAt = lane->framesHeard(1);
            lane->setPaused(1, false);
            EXPECT_TRUE(output.isOpen());
            ASSERT_TRUE(heardAtLeast(*lane, 1, pausedAt + Rate / 10));
            lane->stop(2);
            lane->stop(1);
            EXPECT_TRUE(recorder.losses().empty());
        }
        // The device that opened again wrote the file anew.
        const std::vector<float> heard = capture.left();
        const std::int64_t resumedAt = firstNonzero(heard);
        ASSERT_GE(resumedAt, 0);
        // SDL writes silence while the new device is not started yet: a buffer at most.
        EXPECT_LE(resumedAt, 2 * 1024) << "within the first device buffers";
        const auto [plainAt, plainFrame] = firstPlain(heard, resumedAt, song);
        ASSERT_GE(plainAt, 0);
        EXPECT_NEAR(static_cast<double>(plainFrame - (plainAt - resumedAt)), static_cast<double>(pausedAt),
                    1.0)
            << "from where it was paused, after its fade in";
    }
}

int threadsOfThisProcess() {
    int threads = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            threads += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return threads;
}

// A sound server that stops (SIGSTOP, as a wedged server does): the loss is told to every lane that held a
// play within a second, and nothing waits on the server: the next plays, the open that does not answer and
// the output's end all leave the event thread at once, and keep no more than one open and one close
// running. Once the server goes on, the next play sounds.
TEST(SdlOutput, AStoppedServerHoldsNeitherTheCommandsNorTheOutputsEnd) {
    TempDir dir;
    SoundServer server(SoundServer::Kind::PulseAudio);
    const SoundServer::Client client(server, "pulseaudio");
    ASSERT_TRUE(server.start()) << server.reason();
    // A hang is a wait of seconds; this bound only keeps a loaded machine from failing the test.
    constexpr double NoWaitMs = 500;
    CounterSource first(Rate * 60, 1.0f / 65536);
    CounterSource second(Rate * 60, 1.0f / 65536);
    CounterSource previewed(Rate * 60, 1.0f / 65536);
    {
        auto output = std::make_unique<SdlAudioOutput>();
        LaneRecorder songs;
        LaneRecorder preview;
        std::unique_ptr<AudioLane> songLane = output->openLane("Song list", songs);
        std::unique_ptr<AudioLane> previewLane = output->openLane("Preview", preview);
        songLane->play(first, 1, false);
        previewLane->play(previewed, 1, false);
        ASSERT_TRUE(heardAtLeast(*songLane, 1, Rate / 10));
        server.signal(SIGSTOP);
        const auto stopped = SteadyClock::now();
        ASSERT_TRUE(runEventLoopUntil([&] { return !songs.losses().empty(); }, WaitMs));
        EXPECT_LT(msSince(stopped), 1000) << "the loss is told within a second";
        EXPECT_EQ(preview.losses().size(), 1u) << "to both lanes";
        EXPECT_EQ(songs.losses().size(), 1u);

        int threadsAfterFirstPress = 0;
        for (int press = 0; press < 3; ++press) {
            SCOPED_TRACE(press);
            const auto playing = SteadyClock::now();
            try {
                songLane->play(second, 2 + press, false);
            } catch (const MediaFailure& failure) {
                EXPECT_NE(std::string(failure.what()).find("does not answer"), std::string::npos)
                    << failure.what();
            }
            EXPECT_LT(msSince(playing), NoWaitMs) << "Play returned at once";
            runEventLoopFor(300);
            if (press == 0)
                threadsAfterFirstPress = threadsOfThisProcess();
        }
        ASSERT_TRUE(runEventLoopUntil([&] { return songs.losses().size() == 2; }, WaitMs))
            << "the open that does not answer is a loss too";
        EXPECT_LE(threadsOfThisProcess(), threadsAfterFirstPress) << "no thread more for each press";
        songLane->stop(4);
        previewLane->stop(1);
        const auto ending = SteadyClock::now();
        // As the program ends: its players' lanes go first, then the output.
        songLane.reset();
        previewLane.reset();
        output.reset();
        EXPECT_LT(msSince(ending), NoWaitMs) << "the output's end returned at once";
    }
    server.signal(SIGCONT);
    ASSERT_TRUE(SdlDevices::settle(std::chrono::milliseconds(WaitMs))) << "the hung open and close end";
    SdlAudioOutput output;
    LaneRecorder songs;
    const std::unique_ptr<AudioLane> lane = output.openLane("Song list", songs);
    CounterSource again(Rate / 10, 1.0f / 65536);
    lane->play(again, 1, false);
    EXPECT_TRUE(runEventLoopUntil([&] { return songs.hasEnded(1); }, WaitMs)) << "the next play sounds";
    EXPECT_TRUE(songs.losses().empty());
}

} // namespace
