#include "support/event_loop.h"
#include "support/heard_list.h"
#include "support/program_stop.h"
#include "support/real_player.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "toolkit/list_box.h"
#include "toolkit/spin_edit.h"

#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>

// The program's own list playback on real sound servers: the window as the program runs it (its sound
// output, the steady clock), its song list filled through AddAll, Play clicked, and its own handlers moving
// from song to song. Each server is a private one with a null sink whose monitor is recorded; the recording
// is compared with the songs. A server that cannot start fails the test.
namespace {

using SteadyTime = std::chrono::steady_clock;

struct ServerSetup {
    const char* name;
    SoundServer::Kind kind;
    int rate; // of the sink; PipeWire's graph runs at it too
    // A pause or a resume is heard this soon: the tests' PulseAudio sink (norewinds) plays on through the
    // block it mixed ahead, at most 50 ms, before the fade; pipewire-pulse corks and starts again at its
    // next cycle, up to a largest quantum (46 ms) later.
    int cutHeardWithinMs;
    // The song's frames a pause and its resume may take from the listener: the fade out and the fade in
    // (256 frames each); on pipewire-pulse, which rewinds nothing, also the part of a cycle it mixed before
    // it corked (seen: 712 of 88217 in all).
    std::int64_t resumeLostFrames;
};

void PrintTo(const ServerSetup& setup, std::ostream* out) {
    *out << setup.name;
}

const ServerSetup pulseAudio{"PulseAudio", SoundServer::Kind::PulseAudio, 44100, 60, 512};
const ServerSetup pipeWire{"PipeWirePulse", SoundServer::Kind::PipeWire, 44100, 100, 1024};
const ServerSetup pipeWireResampling{"PipeWirePulseAt48k", SoundServer::Kind::PipeWire, 48000, 100, 1024};

constexpr int SongRate = 44100;

// A server, this process pointed at it, and a directory for the songs.
struct OnServer {
    explicit OnServer(const ServerSetup& setup)
        : server(setup.kind, setup.rate), client(server, "pulseaudio") {}
    SoundServer server;
    SoundServer::Client client;
    TempDir songs;
};

std::int64_t sinkFrames(std::int64_t songFrames, int sinkRate) {
    return songFrames * sinkRate / SongRate;
}

// The sound the last notice stands for, and the recorders' own latency, reach the files.
void letTheTailReachTheSink() {
    runEventLoopFor(500);
}

class ListOnServer : public testing::TestWithParam<ServerSetup> {};

// Five songs of about 1.7 s (odd lengths, none a whole number of any buffer), with the interval set to 0,
// 500, 2000 and 10000 ms in turn while the song before each pause sounds: every song reaches the sink whole
// and sample for sample, and each pause is the interval to the frame where the sink takes the songs' rate,
// within a millisecond where the server resamples. With `stopMidSong` the whole program stops for 300 ms
// halfway through the second song, which the server's buffer is to cover.
void playTheListOn(const ServerSetup& setup, bool stopMidSong) {
    OnServer on(setup);
    ASSERT_TRUE(on.server.start()) << on.server.reason();
    const bool exact = setup.rate == SongRate;
    const std::vector<std::int64_t> frames{75000 + 37, 75000 + 101, 75000 + 3, 75000 + 250, 75000 + 1};
    const std::vector<int> pausesMs{0, 500, 2000, 10000};
    writeListSongs(on.songs.path(), frames, exact);
    ListHeard expected;
    for (const std::int64_t song : frames)
        expected.songFrames.push_back(sinkFrames(song, setup.rate));
    for (const int pause : pausesMs)
        expected.pauseFrames.push_back(std::int64_t{pause} * setup.rate / 1000);

    ASSERT_TRUE(on.server.startRecording());
    {
        RealPlayer player(on.songs.path());
        ASSERT_EQ(player.form->ListSong->Count(), static_cast<int>(frames.size()));
        if (stopMidSong)
            QTimer::singleShot(2500, [] { stopThisProgramFor(300); });
        const int timeoutMs =
            std::accumulate(pausesMs.begin(), pausesMs.end(), 0) + static_cast<int>(frames.size()) * 3000;
        ASSERT_TRUE(player.playThroughWithPauses(pausesMs, timeoutMs))
            << "the list plays to its end with no box; errors: "
            << testing::PrintToString(player.boxes.texts("error"));
        letTheTailReachTheSink();
    }
    expectHeardAsListed(hear(on.server.stopRecording(), exact), expected, exact, setup.rate / 1000);
}

TEST_P(ListOnServer, EverySongReachesTheSinkWholeAndEachPauseIsTheInterval) {
    playTheListOn(GetParam(), false);
}

TEST_P(ListOnServer, AStoppedProgramIsNotHeardInTheList) {
    playTheListOn(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Servers, ListOnServer, testing::Values(pulseAudio, pipeWire, pipeWireResampling),
                         [](const auto& info) { return std::string(info.param.name); });

class ResumeOnServer : public testing::TestWithParam<ServerSetup> {};

// Pause, then Resume after a short pause and after one that outlasts the output's idle close: the song
// goes on from where it paused, and plays to its end. The position moves on after Pause only as far as
// the sound went on, within the server's bound for hearing a cut, and then rests. In the recording the
// silence inside the song lasts as long as the pause did, within that bound; no frame of the song is heard
// twice or out of order, and none is lost but the fades (and on PipeWire the part of a cycle it mixed).
TEST_P(ResumeOnServer, AResumedSongGoesOnAtOnceFromWhereItPaused) {
    const ServerSetup& setup = GetParam();
    OnServer on(setup);
    ASSERT_TRUE(on.server.start()) << on.server.reason();
    const std::int64_t songFrames = 2 * SongRate + 17;
    writeListSongs(on.songs.path(), {songFrames}, true);
    for (const int pauseMs : {300, 11'000}) {
        SCOPED_TRACE(testing::Message() << "paused for " << pauseMs << " ms");
        ASSERT_TRUE(on.server.startRecording());
        SteadyTime::duration paused{};
        {
            RealPlayer player(on.songs.path());
            MediaDevice& device = player.form->MediaPlayer2;
            player.form->ButtonPlay->click();
            ASSERT_TRUE(runEventLoopUntil([&] { return device.Position() >= 700; }, 2000));
            player.form->ButtonPause->click();
            const auto pausedAt = SteadyTime::now();
            const std::int32_t pausedPosition = device.Position();
            runEventLoopFor(setup.cutHeardWithinMs);
            const std::int32_t pauseHeardAt = device.Position();
            runEventLoopFor(pauseMs - setup.cutHeardWithinMs);
            const std::int32_t position = device.Position();
            EXPECT_GE(position, pausedPosition) << "the position never goes back at a pause";
            EXPECT_LE(position - pausedPosition, setup.cutHeardWithinMs)
                << "the pause is heard within the server's bound; a sink that cannot rewind plays what it "
                   "mixed ahead";
            EXPECT_NEAR(position, pauseHeardAt, 20) << "nothing plays on while paused but the fade";
            ASSERT_EQ(player.form->ButtonPause->text().toStdString(), "Resume");
            player.form->ButtonPause->click();
            paused = SteadyTime::now() - pausedAt;
            ASSERT_TRUE(runEventLoopUntil([&] { return !device.IsOpen(); }, 2000 - position + 1000))
                << "the song ends about when its rest has been heard";
            EXPECT_TRUE(player.boxes.calls.empty());
            letTheTailReachTheSink();
        }
        const Hearing heard = hear(on.server.stopRecording(), true);
        ASSERT_EQ(heard.songs.size(), 1u) << describe(heard);
        const HeardSong& song = heard.songs[0];
        ASSERT_TRUE(song.found);
        EXPECT_EQ(song.firstSongFrame, 0) << describe(song);
        EXPECT_EQ(song.frames, songFrames) << "to its last frame; " << describe(song);
        EXPECT_EQ(song.repeatedFrames, 0) << "the resume goes on after the frames heard; " << describe(song);
        EXPECT_EQ(song.outOfOrderFrames, 0) << describe(song);
        EXPECT_LE(song.lostFrames, setup.resumeLostFrames) << describe(song);
        const double silenceMs = 1000.0 * static_cast<double>(song.insertedFrames) / setup.rate;
        const double pauseMs = std::chrono::duration<double, std::milli>(paused).count();
        EXPECT_NEAR(silenceMs, pauseMs, setup.cutHeardWithinMs) << "the silence inside the song is the pause";
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ResumeOnServer, testing::Values(pulseAudio, pipeWire),
                         [](const auto& info) { return std::string(info.param.name); });

class LateChangeOnServer : public testing::TestWithParam<ServerSetup> {};

// A change made in the last 300 ms of the first song, when the server holds its end and the silence after
// it already, or the next song's start where there is no interval: the interval raised, the next row
// deleted, moved down, or a later one moved up into its place. The songs that follow are heard in the
// list's new order, each whole, after exactly the pause that the wait took, to the frame, and nothing of a
// deleted row is.
TEST_P(LateChangeOnServer, AChangeInTheLastSecondIsHeardAsTheWaitTakesIt) {
    struct Case {
        const char* name;
        int intervalMs;
        std::function<void(TFormMain&)> change;
        std::vector<int> heardInOrder;
        int pauseMs;
    };
    const auto pressOnRow = [](int row, QPushButton* TFormMain::*button) {
        return [row, button](TFormMain& form) {
            form.ListSong->SetItemIndex(row);
            (form.*button)->click();
        };
    };
    const Case cases[] = {
        {"the interval raised",
         1000,
         [](TFormMain& form) { form.SpinInterval->SetValue(3000); },
         {0, 1, 2},
         3000},
        {"the next row deleted", 1000, pressOnRow(1, &TFormMain::ButtonDelete), {0, 2}, 1000},
        {"the next row deleted with no interval", 0, pressOnRow(1, &TFormMain::ButtonDelete), {0, 2}, 0},
        {"the next row moved down", 1000, pressOnRow(1, &TFormMain::ButtonDown), {0, 2, 1}, 1000},
        {"a later row moved up into the next place with no interval",
         0,
         pressOnRow(2, &TFormMain::ButtonUp),
         {0, 2, 1},
         0},
    };
    const ServerSetup& setup = GetParam();
    OnServer on(setup);
    ASSERT_TRUE(on.server.start()) << on.server.reason();
    const std::vector<std::int64_t> frames{75000 + 37, 75000 + 101, 75000 + 3};
    writeListSongs(on.songs.path(), frames, true);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(on.server.startRecording());
        {
            RealPlayer player(on.songs.path());
            TFormMain& form = *player.form;
            const MediaDevice& device = form.MediaPlayer2;
            form.SpinInterval->SetValue(test.intervalMs);
            form.ButtonPlay->click();
            const std::int32_t changeAt = device.Length() - 300;
            ASSERT_TRUE(runEventLoopUntil([&] { return device.Position() >= changeAt; }, 3000));
            test.change(form);
            ASSERT_TRUE(
                runEventLoopUntil([&] { return !form.ButtonNext->isEnabled() && !device.IsOpen(); }, 30000))
                << "the list plays to its end";
            EXPECT_TRUE(player.boxes.texts("error").empty())
                << testing::PrintToString(player.boxes.texts("error"));
            letTheTailReachTheSink();
        }
        const Hearing heard = hear(on.server.stopRecording(), true);
        ASSERT_EQ(heard.songs.size(), frames.size()) << describe(heard);
        for (std::size_t song = 0; song < frames.size(); ++song) {
            const HeardSong& one = heard.songs[song];
            const bool listed = std::ranges::count(test.heardInOrder, static_cast<int>(song)) > 0;
            ASSERT_EQ(one.found, listed) << describe(one);
            if (listed) {
                EXPECT_EQ(one.framesNotAsWritten(frames[song]), 0) << describe(one);
            }
        }
        for (std::size_t k = 1; k < test.heardInOrder.size(); ++k) {
            const HeardSong& before = heard.songs[static_cast<std::size_t>(test.heardInOrder[k - 1])];
            const HeardSong& after = heard.songs[static_cast<std::size_t>(test.heardInOrder[k])];
            EXPECT_EQ(after.firstFrame - before.endFrame, std::int64_t{test.pauseMs} * setup.rate / 1000)
                << "the pause before song " << after.song;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, LateChangeOnServer, testing::Values(pulseAudio, pipeWire),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
