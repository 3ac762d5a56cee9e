#include "media/chosen_audio_output.h"
#include "media/pulse/pulse_audio_output.h"
#include "media/timeline/audio_source.h"
#include "media/timeline/pause_limit.h"
#include "support/child_process.h"
#include "support/event_loop.h"
#include "support/half_core_load.h"
#include "support/program_stop.h"
#include "support/scoped_environment.h"
#include "support/sink_recording.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "toolkit/failure.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

// The pulse output against real servers, each a private one started by the test with a null sink whose
// monitor is recorded: PulseAudio, and PipeWire through pipewire-pulse. A server that cannot start fails
// the test.
namespace {

using Clock = std::chrono::steady_clock;

// Counter song `song` (see writeCounterSong) as float frames, all ready: what the file source gives for a
// 16-bit file at the sink's rate.
class CounterSource : public AudioSource {
public:
    CounterSource(int song, std::int64_t frames, std::int64_t first = 0)
        : m_song(song), m_frames(frames), m_next(first) {}

    std::size_t read(float* samples, std::size_t frames) noexcept override {
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(frames), m_frames - m_next));
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t index =
                (static_cast<std::int64_t>(m_song) << 22) + m_next + static_cast<std::int64_t>(i);
            samples[2 * i] = static_cast<float>((index & 0x3FFF) + 1) / 32768.0f;
            samples[2 * i + 1] = static_cast<float>(((index >> 14) & 0x3FFF) + 1) / 32768.0f;
        }
        m_next += static_cast<std::int64_t>(count);
        return count;
    }
    bool exhausted() const noexcept override { return m_next == m_frames; }

private:
    int m_song;
    std::int64_t m_frames;
    std::int64_t m_next;
};

// A counter song whose second read, the first that the write of a cut to it renders, takes `wait`: the
// program slow between the server's answer that placed the cut and the write, as load or the sanitizers
// make it.
class SlowSecondReadSource : public CounterSource {
public:
    SlowSecondReadSource(int song, std::int64_t frames, std::chrono::milliseconds wait)
        : CounterSource(song, frames), m_wait(wait) {}

    std::size_t read(float* samples, std::size_t frames) noexcept override {
        if (++m_reads == 2)
            std::this_thread::sleep_for(m_wait);
        return CounterSource::read(samples, frames);
    }

private:
    std::chrono::milliseconds m_wait;
    int m_reads = 0;
};

// What the lane tells, from the output's thread and the event thread.
class Listener : public AudioLane::Listener {
public:
    void playEnded(std::uint64_t id) noexcept override {
        const std::lock_guard guard(m_guard);
        m_ended.push_back(id);
    }
    void lost(const std::string& reason) override {
        const std::lock_guard guard(m_guard);
        m_losses.push_back(reason);
    }
    bool ended(std::uint64_t id) const {
        const std::lock_guard guard(m_guard);
        return std::find(m_ended.begin(), m_ended.end(), id) != m_ended.end();
    }
    std::vector<std::string> losses() const {
        const std::lock_guard guard(m_guard);
        return m_losses;
    }

private:
    mutable std::mutex m_guard;
    std::vector<std::uint64_t> m_ended;
    std::vector<std::string> m_losses;
};

// A long song and the song list's lane of a pulse output, ready to play it.
struct SongOnTheList {
    CounterSource song{0, 44100 * 30};
    PulseAudioOutput output;
    Listener listener;
    std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
};

// Starts `source` on `lane` at the rate of the tests' sinks.
void start(AudioLane& lane, AudioSource& source, std::uint64_t id, bool fadeIn = false) {
    lane.rateFor(44100, false);
    lane.play(source, id, fadeIn);
}
// The same, and waits until 300 ms of it have been heard.
bool startHeard(AudioLane& lane, AudioSource& source, std::uint64_t id) {
    start(lane, source, id);
    return runEventLoopUntil([&] { return lane.framesHeard(id) > 44100 * 3 / 10; }, 3000);
}

struct ServerSetup {
    const char* name;
    SoundServer::Kind kind;
    // A cut is heard this soon, as the benchmark measures it: PulseAudio rewinds at once; pipewire-pulse
    // corks and starts again at its next cycle, up to a largest quantum (46 ms) later.
    int cutHeardWithinMs;
};
void PrintTo(const ServerSetup& setup, std::ostream* out) {
    *out << setup.name;
}

const ServerSetup servers[] = {{"PulseAudio", SoundServer::Kind::PulseAudio, 60},
                               {"PipeWirePulse", SoundServer::Kind::PipeWire, 100}};

// The sanitizers' builds run the program several times slower: there the bounds on how soon a cut is
// heard are twice as loose.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int SanitizedSlowdown = 2;
#else
constexpr int SanitizedSlowdown = 1;
#endif

class PulseOutputTest : public ::testing::TestWithParam<ServerSetup> {
protected:
    static constexpr int Rate = 44100;

    PulseOutputTest() : server(GetParam().kind, Rate), client(server, "dummy") {}

    std::int64_t frames(int ms) const { return static_cast<std::int64_t>(ms) * Rate / 1000; }

    SoundServer server;
    SoundServer::Client client;
};

// Songs queued one after another with the pauses between them: each reaches the sink whole, sample for
// sample, and the silence between two is the interval to the frame.
TEST_P(PulseOutputTest, SongsArriveWholeWithPausesExactToTheFrame) {
    ASSERT_TRUE(server.start()) << server.reason();
    ASSERT_TRUE(server.startRecording());
    const std::vector<int> pausesMs{0, 500, 2000, 10000};
    const std::int64_t songFrames = frames(1500);
    std::vector<std::unique_ptr<CounterSource>> songs;
    for (int song = 0; song <= static_cast<int>(pausesMs.size()); ++song)
        songs.push_back(std::make_unique<CounterSource>(song, songFrames));
    {
        PulseAudioOutput output;
        Listener listener;
        const std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
        ASSERT_EQ(lane->rateFor(Rate, false), Rate);
        lane->play(*songs[0], 1, false);
        for (std::size_t next = 1; next < songs.size(); ++next) {
            ASSERT_EQ(lane->rateFor(Rate, true), Rate);
            ASSERT_TRUE(lane->queue(*songs[next], next + 1, frames(pausesMs[next - 1])));
            ASSERT_TRUE(runEventLoopUntil([&] { return listener.ended(next); },
                                          3000 + (next > 1 ? pausesMs[next - 2] : 0)))
                << "song " << next << " did not end";
        }
        ASSERT_TRUE(runEventLoopUntil([&] { return listener.ended(songs.size()); }, 3000 + pausesMs.back()));
        EXPECT_TRUE(listener.losses().empty());
        runEventLoopFor(300);
    }
    const Hearing hearing = hear(server.stopRecording(), true);
    ASSERT_EQ(hearing.songs.size(), songs.size()) << describe(hearing);
    for (std::size_t song = 0; song < songs.size(); ++song) {
        EXPECT_EQ(hearing.songs[song].framesNotAsWritten(songFrames), 0) << describe(hearing.songs[song]);
    }
    ASSERT_EQ(hearing.pauses.size(), pausesMs.size());
    for (std::size_t pause = 0; pause < pausesMs.size(); ++pause)
        EXPECT_EQ(hearing.pauses[pause], frames(pausesMs[pause])) << pausesMs[pause] << " ms";
}

// The stretches of song `song` longer than a fade, in the recording that heard it in the fewest: a block one
// recorder lost on its way from the monitor splits a stretch of its own.
std::vector<HeardStretch> songStretches(const std::vector<std::vector<std::int16_t>>& recordings, int song) {
    std::vector<HeardStretch> fewest;
    for (const auto& recording : recordings) {
        std::vector<HeardStretch> stretches = counterStretches(recording);
        std::erase_if(stretches, [&](const HeardStretch& s) { return s.song != song || s.frames() <= 100; });
        if (fewest.empty() || (!stretches.empty() && stretches.size() < fewest.size()))
            fewest = std::move(stretches);
    }
    return fewest;
}
std::string describe(const std::vector<HeardStretch>& stretches) {
    std::string text;
    for (const HeardStretch& s : stretches)
        text += "[" + std::to_string(s.firstSongFrame) + ", " +
                std::to_string(s.firstSongFrame + s.frames()) + ") at " + std::to_string(s.firstFrame) + "; ";
    return text;
}
std::int64_t endOf(const HeardStretch& stretch) {
    return stretch.firstSongFrame + stretch.frames();
}

// The bounds a recording missed, one line each: empty when it met them all.
class Misses {
public:
    void within(const char* what, std::int64_t actual, std::int64_t low, std::int64_t high) {
        if (actual < low || actual > high)
            m_text += std::string(what) + ": " + std::to_string(actual) + " not in [" + std::to_string(low) +
                      ", " + std::to_string(high) + "]\n";
    }
    void near(const char* what, std::int64_t actual, std::int64_t expected, std::int64_t slack) {
        within(what, actual, expected - slack, expected + slack);
    }
    void add(const std::string& miss) { m_text += miss + "\n"; }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// Whether PipeWire ran cycles late (see lateCycleBreaks) where the sound of a run broke: all of its breaks,
// or with `all` false some. Says so in the test's output.
bool lateCycles(SoundServer::Kind kind, const std::vector<HeardStretch>& stretches, bool all) {
    const std::size_t late = kind == SoundServer::Kind::PipeWire ? lateCycleBreaks(stretches) : 0;
    if (late == 0 || (all && late + 1 != stretches.size()))
        return false;
    std::cerr << "PipeWire ran " << late
              << " cycles late (no real-time priority under the machine's load): " << describe(stretches)
              << "\n";
    return true;
}

// Pause, resume, a seek and a stop, each heard at once whatever the server holds: the song stops sounding
// where the lane says it has been heard (within a bound far below the buffer's second), the silence of the
// pause lasts as long as the pause did, a resume goes on from the frame the pause held, the seek sounds
// from its new place on within the server's bound, and a song started after the stop is heard whole. Every
// miss is printed; a run is played again only where PipeWire's late cycles broke the sound.
TEST_P(PulseOutputTest, CutsAreHeardAtOnce) {
    ASSERT_TRUE(server.start()) << server.reason();
    const std::int64_t slack = frames(100 * SanitizedSlowdown);
    const std::int64_t cutBound = frames(GetParam().cutHeardWithinMs * SanitizedSlowdown);
    const std::int64_t seekBy = frames(3000);
    bool late = false;
    const auto playCuts = [&] {
        Misses misses;
        if (!server.startRecording()) {
            misses.add("the recording did not start");
            return misses.text();
        }
        CounterSource song(0, frames(20000));
        std::unique_ptr<CounterSource> moved;
        CounterSource after(1, frames(500));
        std::int64_t pausedAt = 0;
        std::int64_t seekedFrom = 0;
        std::int64_t stoppedAt = 0;
        Clock::duration paused{};
        {
            PulseAudioOutput output;
            Listener listener;
            const std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
            const auto heardWithin = [&](std::uint64_t id, std::int64_t beyond) {
                return runEventLoopUntil([&] { return lane->framesHeard(id) > beyond; }, 3000);
            };
            start(*lane, song, 1);
            if (!heardWithin(1, frames(1000))) {
                misses.add("the song was not heard");
                return misses.text();
            }
            pausedAt = lane->framesHeard(1);
            const Clock::time_point pausing = Clock::now();
            lane->setPaused(1, true);
            runEventLoopFor(1000);
            lane->setPaused(1, false);
            paused = Clock::now() - pausing;
            if (!heardWithin(1, pausedAt + frames(1000))) {
                misses.add("the resume was not heard");
                return misses.text();
            }
            seekedFrom = lane->framesHeard(1);
            moved = std::make_unique<CounterSource>(0, frames(20000), seekedFrom + seekBy);
            start(*lane, *moved, 2, true);
            if (!heardWithin(2, frames(1000))) {
                misses.add("the seek was not heard");
                return misses.text();
            }
            stoppedAt = seekedFrom + seekBy + lane->framesHeard(2);
            lane->stop(2);
            runEventLoopFor(1000);
            start(*lane, after, 3);
            if (!runEventLoopUntil([&] { return listener.ended(3); }, 3000))
                misses.add("the song after the stop did not end");
            for (const std::string& loss : listener.losses())
                misses.add("lost: " + loss);
            // The end is told once the lane's clock has passed it, which on pipewire-pulse runs up to a
            // cycle ahead of the sink (seen: 1570 frames): the stream stays until the tail has sounded.
            runEventLoopFor(300);
        }
        runEventLoopFor(300);
        const auto recordings = server.stopRecording();
        const std::vector<HeardStretch> heard = songStretches(recordings, 0);
        late = lateCycles(GetParam().kind, heard, false) ||
               lateCycles(GetParam().kind, songStretches(recordings, 1), false);
        if (heard.size() != 3) {
            misses.add("not three stretches: " + describe(heard));
            return misses.text();
        }
        misses.near("the song's start", heard[0].firstSongFrame, 0, 0);
        misses.near("the pause", endOf(heard[0]), pausedAt, slack);
        // Both the pause and the resume heard within the bound: the silence is the pause.
        const auto pausedFrames =
            static_cast<std::int64_t>(std::chrono::duration<double>(paused).count() * Rate);
        misses.near("the pause's silence", heard[1].firstFrame - heard[0].endFrame, pausedFrames, cutBound);
        // A sink that does not rewind (this null sink, PipeWire's) plays on what it had mixed already.
        misses.near("the resume", heard[1].firstSongFrame, endOf(heard[0]), slack);
        misses.near("the seek's start", endOf(heard[1]), seekedFrom, slack);
        misses.within("the seek's new place", heard[2].firstSongFrame, seekedFrom + seekBy,
                      seekedFrom + seekBy + frames(20) - 1);
        // The old sound's last frame to the new one's first in the recording, fades included.
        misses.within("the seek's silence", heard[2].firstFrame - heard[1].endFrame, 0, cutBound);
        misses.near("the stop", endOf(heard[2]), stoppedAt, slack);
        const Hearing next = hear(recordings, true);
        if (next.songs.size() != 2) {
            misses.add("not two songs: " + describe(next));
            return misses.text();
        }
        if (next.songs[1].framesNotAsWritten(frames(500)) != 0)
            misses.add("the next song not heard as written: " + describe(next.songs[1]));
        return misses.text();
    };
    std::string missed = playCuts();
    if (!missed.empty()) {
        std::cerr << "missed in the first run:\n" << missed;
        if (late)
            missed = playCuts();
    }
    EXPECT_EQ(missed, "");
}

// A stop and the play after it given as one change are one cut however long the event thread takes between
// the two (here 120 ms: longer than a cut waits for commands to come together, and than a sink's block):
// the next song's first frame follows the first one's fade, with no block of silence between. Given apart,
// the sink plays 4400-5000 frames of silence between them.
TEST_P(PulseOutputTest, AStopAndAPlayInOneChangeAreOneCut) {
    ASSERT_TRUE(server.start()) << server.reason();
    ASSERT_TRUE(server.startRecording());
    CounterSource first(0, frames(20000));
    CounterSource second(1, frames(1000));
    {
        PulseAudioOutput output;
        Listener listener;
        const std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
        ASSERT_TRUE(startHeard(*lane, first, 1));
        {
            const AudioLane::Change change(*lane);
            lane->stop(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            start(*lane, second, 2);
        }
        EXPECT_TRUE(runEventLoopUntil([&] { return listener.ended(2); }, 3000));
        runEventLoopFor(300);
    }
    const auto recordings = server.stopRecording();
    const std::vector<HeardStretch> before = songStretches(recordings, 0);
    const std::vector<HeardStretch> after = songStretches(recordings, 1);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    // The second song's first frame in the recording, which its first frames share with the first one's fade.
    const std::int64_t secondStart = after.front().firstFrame - after.front().firstSongFrame;
    EXPECT_LE(secondStart - before.back().endFrame, frames(2 * SanitizedSlowdown))
        << describe(before) << "/ " << describe(after);
}

// Cuts written 20 ms after the server's answer that placed them (10 ms in the sanitizers' builds, where the
// write itself takes that long), at one point of the server's cycle after another, land where the lane
// placed them: each new song is heard from its first frame on, right after the old one's fade
// (pipewire-pulse skips a write that comes after its cycle took the frames it covers).
TEST_P(PulseOutputTest, ACutWrittenLateAfterItsTimingLandsWhereItWasPlaced) {
    ASSERT_TRUE(server.start()) << server.reason();
    ASSERT_TRUE(server.startRecording());
    constexpr int Cuts = 16;
    constexpr std::int64_t FadeFrames = 256;
    CounterSource first(0, frames(20000));
    std::vector<std::unique_ptr<SlowSecondReadSource>> songs;
    {
        PulseAudioOutput output;
        Listener listener;
        const std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
        ASSERT_TRUE(startHeard(*lane, first, 1));
        for (int cut = 1; cut <= Cuts; ++cut) {
            songs.push_back(std::make_unique<SlowSecondReadSource>(
                cut, frames(20000), std::chrono::milliseconds(20 / SanitizedSlowdown)));
            start(*lane, *songs.back(), static_cast<std::uint64_t>(cut) + 1);
            runEventLoopFor(300 + 7 * cut);
        }
        lane->stop(Cuts + 1);
        runEventLoopFor(300);
    }
    const auto recordings = server.stopRecording();
    std::string report;
    for (int cut = 1; cut <= Cuts; ++cut) {
        const std::vector<HeardStretch> heard = songStretches(recordings, cut);
        if (heard.empty() || heard.front().firstSongFrame > FadeFrames + 2)
            report += "song " + std::to_string(cut) + ": " + describe(heard) + "\n";
    }
    EXPECT_EQ(report, "");
}

// Under half-core load, and with the program stopped for 300 ms mid-song, every frame of the song reaches
// the sink once and in order: the server's buffer covers both. A song is played again only where PipeWire's
// late cycles broke it (see lateCycles); a dropout of the program's own fails at once.
TEST_P(PulseOutputTest, NoDropoutUnderLoadOrAStoppedProgram) {
    ASSERT_TRUE(server.start()) << server.reason();
    const HalfCoreLoad load;
    const std::int64_t songFrames = frames(6000);
    const auto playOnce = [&](std::vector<std::vector<std::int16_t>>& recordings) {
        ASSERT_TRUE(server.startRecording());
        CounterSource song(0, songFrames);
        {
            PulseAudioOutput output;
            Listener listener;
            const std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
            start(*lane, song, 1);
            ASSERT_TRUE(runEventLoopUntil([&] { return lane->framesHeard(1) > frames(2000); }, 4000));
            stopThisProgramFor(300);
            ASSERT_TRUE(runEventLoopUntil([&] { return listener.ended(1); }, 8000));
            EXPECT_TRUE(listener.losses().empty());
            runEventLoopFor(300);
        }
        recordings = server.stopRecording();
    };
    std::vector<std::vector<std::int16_t>> recordings;
    playOnce(recordings);
    Hearing hearing = hear(recordings, true);
    if (hearing.songs.size() == 1 && hearing.songs[0].framesNotAsWritten(songFrames) != 0) {
        std::cerr << "the first play: " << describe(hearing) << "\n";
        const std::vector<HeardStretch> heard = songStretches(recordings, 0);
        if (!heard.empty() && heard[0].firstSongFrame == 0 && endOf(heard.back()) == songFrames &&
            lateCycles(GetParam().kind, heard, true)) {
            playOnce(recordings);
            hearing = hear(recordings, true);
        }
    }
    ASSERT_EQ(hearing.songs.size(), 1u) << describe(hearing);
    EXPECT_EQ(hearing.songs[0].framesNotAsWritten(songFrames), 0) << describe(hearing);
}

// The program itself held for longer than the server's buffer and every limit on the server's answers (a
// debugger, a machine that swaps): the sound drops out, but the server answered all along and is not given
// up; the song plays on, as the sink hears it.
TEST_P(PulseOutputTest, AProgramHeldLongIsNotTakenForALostServer) {
    ASSERT_TRUE(server.start()) << server.reason();
    ASSERT_TRUE(server.startRecording());
    std::int64_t heldAt = 0;
    {
        SongOnTheList playing;
        ASSERT_TRUE(startHeard(*playing.lane, playing.song, 1));
        heldAt = playing.lane->framesHeard(1);
        stopThisProgramFor(1500);
        runEventLoopFor(1000);
        EXPECT_TRUE(playing.listener.losses().empty()) << playing.listener.losses().front();
    }
    runEventLoopFor(300);
    const std::vector<HeardStretch> heard = songStretches(server.stopRecording(), 0);
    ASSERT_FALSE(heard.empty()) << "the song was not heard";
    // Beyond all that the server held at the hold (at most its second), the song sounds on for 500 ms more,
    // in order.
    EXPECT_GE(endOf(heard.back()), heldAt + frames(1000) + frames(500))
        << "the song plays on after the hold: " << describe(heard);
    EXPECT_GE(heard.back().frames(), frames(500)) << describe(heard);
    for (std::size_t next = 1; next < heard.size(); ++next)
        EXPECT_GE(heard[next].firstSongFrame, endOf(heard[next - 1])) << "in order: " << describe(heard);
}

// A source that gives nothing for a while after `stallAt` frames (a share that stalls, a disk that sleeps),
// then goes on.
class StallingSource : public AudioSource {
public:
    StallingSource(std::int64_t frames, std::int64_t stallAt, std::chrono::milliseconds stall)
        : m_song(0, frames), m_stallAt(stallAt), m_stall(stall) {}
    std::size_t read(float* samples, std::size_t frames) noexcept override {
        if (m_given >= m_stallAt && m_stallEnds == Clock::time_point{})
            m_stallEnds = Clock::now() + m_stall;
        if (m_stallEnds != Clock::time_point{} && Clock::now() < m_stallEnds)
            return 0;
        if (m_given < m_stallAt)
            frames = std::min<std::size_t>(frames, static_cast<std::size_t>(m_stallAt - m_given));
        const std::size_t given = m_song.read(samples, frames);
        m_given += static_cast<std::int64_t>(given);
        return given;
    }
    bool exhausted() const noexcept override { return m_song.exhausted(); }

private:
    CounterSource m_song;
    const std::int64_t m_stallAt;
    const std::chrono::milliseconds m_stall;
    std::int64_t m_given = 0;
    Clock::time_point m_stallEnds{};
};

// A source that stalls for less than the server holds is waited for, not heard: the song reaches the sink
// in one piece.
TEST_P(PulseOutputTest, AShortStallOfTheSourceIsNotHeard) {
    ASSERT_TRUE(server.start()) << server.reason();
    ASSERT_TRUE(server.startRecording());
    StallingSource song(frames(4000), frames(2000), std::chrono::milliseconds(400));
    {
        PulseAudioOutput output;
        Listener listener;
        const std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
        start(*lane, song, 1);
        ASSERT_TRUE(runEventLoopUntil([&] { return listener.ended(1); }, 8000));
        EXPECT_TRUE(listener.losses().empty());
        runEventLoopFor(300);
    }
    const std::vector<HeardStretch> heard = songStretches(server.stopRecording(), 0);
    ASSERT_EQ(heard.size(), 1u) << describe(heard);
    EXPECT_EQ(heard[0].firstSongFrame, 0);
    EXPECT_EQ(heard[0].frames(), frames(4000));
}

// A sink input as `pactl list sink-inputs` shows it; `volume`: its first channel's, raw.
struct SinkInput {
    std::string index;
    std::string sink;
    std::string volume;
    std::map<std::string, std::string> properties;
};
std::vector<SinkInput> sinkInputs(SoundServer& server) {
    std::map<std::string, std::string> sinkNames;
    std::istringstream sinks(server.pactlText({"list", "short", "sinks"}));
    for (std::string line; std::getline(sinks, line);) {
        std::istringstream fields(line);
        std::string index;
        std::string name;
        fields >> index >> name;
        sinkNames[index] = name;
    }
    std::vector<SinkInput> inputs;
    std::istringstream text(server.pactlText({"list", "sink-inputs"}));
    for (std::string line; std::getline(text, line);) {
        const auto trimmed = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
        if (trimmed.rfind("Sink Input #", 0) == 0) {
            inputs.push_back(SinkInput{trimmed.substr(12), {}, {}, {}});
        } else if (!inputs.empty() && trimmed.rfind("Sink: ", 0) == 0) {
            inputs.back().sink = sinkNames[trimmed.substr(6)];
        } else if (!inputs.empty() && trimmed.rfind("Volume: ", 0) == 0) {
            std::istringstream fields(trimmed.substr(trimmed.find(':', 8) + 1));
            fields >> inputs.back().volume;
        } else if (const auto equals = trimmed.find(" = \"");
                   !inputs.empty() && equals != std::string::npos) {
            inputs.back().properties[trimmed.substr(0, equals)] =
                trimmed.substr(equals + 4, trimmed.size() - equals - 5);
        }
    }
    return inputs;
}
const SinkInput* named(const std::vector<SinkInput>& inputs, const std::string& name) {
    for (const SinkInput& input : inputs)
        if (input.properties.count("media.name") != 0 && input.properties.at("media.name") == name)
            return &input;
    return nullptr;
}

// Both players of the program, each sounding on a lane of its own.
struct TwoPlayers {
    explicit TwoPlayers(AudioOutput& output)
        : songList(output.openLane("Song list", songListListener)),
          preview(output.openLane("Preview", previewListener)) {
        start(*songList, songListSong, 1);
        start(*preview, previewSong, 2);
    }
    Listener songListListener;
    Listener previewListener;
    CounterSource songListSong{0, 44100 * 30};
    CounterSource previewSong{1, 44100 * 30};
    std::unique_ptr<AudioLane> songList;
    std::unique_ptr<AudioLane> preview;
};

std::vector<SinkInput> bothStreams(SoundServer& server) {
    std::vector<SinkInput> inputs;
    runEventLoopUntil(
        [&] {
            inputs = sinkInputs(server);
            return named(inputs, "Song list") != nullptr && named(inputs, "Preview") != nullptr;
        },
        3000);
    return inputs;
}

// The desktop's sound settings show each player as a stream of its own, named for the user, with the
// program's name and icon, and an identity of its own for the server to remember it by: no role, which
// both servers would key it by first, and so give both players (and every other music player) one memory.
TEST_P(PulseOutputTest, EachPlayerIsANamedStream) {
    ASSERT_TRUE(server.start()) << server.reason();
    PulseAudioOutput output;
    const TwoPlayers players(output);
    const std::vector<SinkInput> inputs = bothStreams(server);
    EXPECT_EQ(inputs.size(), 2u);
    for (const auto& [name, id] : {std::pair{"Song list", "tunedeck"}, {"Preview", "tunedeck.preview"}}) {
        const SinkInput* input = named(inputs, name);
        ASSERT_NE(input, nullptr) << name;
        EXPECT_EQ(input->properties.at("application.name"), "Tunedeck") << name;
        EXPECT_EQ(input->properties.at("application.icon_name"), "tunedeck") << name;
        EXPECT_EQ(input->properties.at("application.id"), id) << name;
        EXPECT_EQ(input->properties.count("media.role"), 0u) << name;
        // The program sets none; pipewire-pulse shows one of its own, made from the application id.
        const auto restoreId = input->properties.find("module-stream-restore.id");
        if (GetParam().kind == SoundServer::Kind::PulseAudio)
            EXPECT_EQ(restoreId, input->properties.end()) << name;
        else
            EXPECT_EQ(restoreId == input->properties.end() ? "" : restoreId->second,
                      std::string("sink-input-by-application-id:") + id)
                << name;
        EXPECT_EQ(input->sink, "tunedeck") << name;
    }
}

// A user who moves the preview to other speakers and turns it down finds it so after a new start of the
// program, while the song list stays where it was, as loud: PulseAudio (module-stream-restore) and
// WirePlumber each remember the two streams apart, by their application ids.
TEST_P(PulseOutputTest, TheMovedPreviewStaysMovedAfterARestart) {
    ASSERT_TRUE(server.start()) << server.reason();
    if (GetParam().kind == SoundServer::Kind::PulseAudio) {
        ASSERT_TRUE(server.pactl({"load-module", "module-stream-restore"}));
    }
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=headphones", "rate=44100",
                              "format=s16le", "channels=2"}));
    const std::string fullVolume = "65536";
    const std::string previewVolume = "32768";
    {
        PulseAudioOutput output;
        const TwoPlayers players(output);
        const std::vector<SinkInput> inputs = bothStreams(server);
        const SinkInput* preview = named(inputs, "Preview");
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(server.pactl({"move-sink-input", preview->index, "headphones"}));
        ASSERT_TRUE(server.pactl({"set-sink-input-volume", preview->index, previewVolume}));
        ASSERT_TRUE(runEventLoopUntil(
            [&] {
                const std::vector<SinkInput> now = sinkInputs(server);
                const SinkInput* moved = named(now, "Preview");
                return moved != nullptr && moved->sink == "headphones" && moved->volume == previewVolume;
            },
            3000));
        // WirePlumber keeps what it learned after a second.
        runEventLoopFor(1500);
    }
    ASSERT_TRUE(runEventLoopUntil([&] { return server.streams() == 0; }, 3000));
    PulseAudioOutput restarted;
    const TwoPlayers players(restarted);
    const std::vector<SinkInput> inputs = bothStreams(server);
    const SinkInput* preview = named(inputs, "Preview");
    const SinkInput* songList = named(inputs, "Song list");
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(songList, nullptr);
    EXPECT_EQ(preview->sink, "headphones");
    EXPECT_EQ(preview->volume, previewVolume);
    EXPECT_EQ(songList->sink, "tunedeck");
    EXPECT_EQ(songList->volume, fullVolume);
}

// How long a call takes, for a generous check that it did not hang on the server.
template <typename Call> std::chrono::milliseconds timed(Call&& call) {
    const Clock::time_point start = Clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}
constexpr std::chrono::milliseconds HangLimit(1000);

// A short song played on `lane` reaches the sink whole.
void expectSoundsWhole(SoundServer& server, AudioLane& lane, Listener& listener, std::uint64_t id) {
    ASSERT_TRUE(server.startRecording());
    CounterSource song(0, 44100 / 2);
    start(lane, song, id);
    EXPECT_TRUE(runEventLoopUntil([&] { return listener.ended(id); }, 4000)) << "the play did not end";
    runEventLoopFor(300);
    const auto recordings = server.stopRecording();
    const Hearing hearing = hear(recordings, true);
    ASSERT_EQ(hearing.songs.size(), 1u);
    std::string stretches;
    for (const auto& recording : recordings)
        stretches += "\nrecorded: " + describe(counterStretches(recording));
    EXPECT_EQ(hearing.songs[0].framesNotAsWritten(44100 / 2), 0) << describe(hearing) << stretches;
}

// Nothing is kept open at the server once the music is over: the stream goes once nothing has sounded for
// longer than the longest pause between songs, and comes back for the next play.
TEST_P(PulseOutputTest, TheStreamGoesAfterTheLongestPauseAndComesBackForTheNextPlay) {
    ASSERT_TRUE(server.start()) << server.reason();
    PulseAudioOutput output;
    Listener listener;
    const std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
    CounterSource song(0, frames(300));
    start(*lane, song, 1);
    ASSERT_TRUE(runEventLoopUntil([&] { return listener.ended(1); }, 3000));
    EXPECT_EQ(server.streams(), 1);
    runEventLoopFor(LongestPauseMs - 1000);
    EXPECT_EQ(server.streams(), 1) << "closed within the longest pause";
    EXPECT_TRUE(runEventLoopUntil([&] { return server.streams() == 0; }, 3000)) << "still open";
    expectSoundsWhole(server, *lane, listener, 2);
}

// A server that stops answering (SIGSTOP, as a wedged one): no command waits on it, the loss is told within
// two seconds, a play while it still hangs is lost again, and once it answers again the next play sounds.
// The output goes without waiting on it too.
TEST_P(PulseOutputTest, AStoppedServerHoldsNoCommand) {
    ASSERT_TRUE(server.start()) << server.reason();
    CounterSource song(0, frames(30000));
    CounterSource other(1, frames(30000));
    {
        PulseAudioOutput output;
        Listener listener;
        const std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
        ASSERT_TRUE(startHeard(*lane, song, 1));
        server.signal(SIGSTOP);
        const auto stoppedAt = Clock::now();
        EXPECT_LT(timed([&] { lane->setPaused(1, true); }), HangLimit) << "Pause";
        EXPECT_LT(timed([&] { lane->setPaused(1, false); }), HangLimit) << "Resume";
        EXPECT_LT(timed([&] { lane->stop(1); }), HangLimit) << "Stop";
        EXPECT_LT(timed([&] { start(*lane, other, 2); }), HangLimit) << "Play";
        ASSERT_TRUE(runEventLoopUntil([&] { return !listener.losses().empty(); }, 3000)) << "no loss told";
        const auto lossTold = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stoppedAt);
        EXPECT_LT(lossTold, std::chrono::seconds(2))
            << "the loss told within two seconds, not " << lossTold.count() << " ms";
        EXPECT_EQ(listener.losses().size(), 1u);
        EXPECT_LT(timed([&] { start(*lane, other, 3); }), HangLimit) << "Play after the loss";
        ASSERT_TRUE(runEventLoopUntil([&] { return listener.losses().size() == 2; }, 3000))
            << "the server still hangs";
        server.signal(SIGCONT);
        expectSoundsWhole(server, *lane, listener, 4);
    }
    std::unique_ptr<PulseAudioOutput> output = std::make_unique<PulseAudioOutput>();
    Listener listener;
    std::unique_ptr<AudioLane> lane = output->openLane("Song list", listener);
    ASSERT_TRUE(startHeard(*lane, song, 5));
    server.signal(SIGSTOP);
    EXPECT_LT(timed([&] {
                  lane.reset();
                  output.reset();
              }),
              HangLimit)
        << "the output's end";
    server.signal(SIGCONT);
}

// A server that stalls for less than the second its buffer holds (PulseAudio resuming a suspended
// Bluetooth, HDMI or USB sink for a stream that starts stops answering for that long) is no lost server:
// the song plays on whole, whether the stall comes as the play is asked for or as its sound begins, while
// the server holds all of the buffer. pipewire-pulse itself drops some of its graph's quanta (2048 frames
// each) of a stream playing when it wakes, of paplay's too, at the song's start as well: there only the
// song's last frame and the loss not told are checked; PulseAudio drops nothing.
TEST_P(PulseOutputTest, AServerStalledForLessThanItsBufferIsNotLost) {
    ASSERT_TRUE(server.start()) << server.reason();
    const bool dropsAtWaking = GetParam().kind == SoundServer::Kind::PipeWire;
    for (const bool soundBegun : {false, true}) {
        const char* const when = soundBegun ? "as the sound begins" : "as the play is asked for";
        ASSERT_TRUE(server.startRecording());
        CounterSource song(0, frames(3000));
        {
            PulseAudioOutput output;
            Listener listener;
            const std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
            start(*lane, song, 1);
            if (soundBegun) {
                ASSERT_TRUE(runEventLoopUntil([&] { return lane->framesHeard(1) > 0; }, 3000));
            }
            server.signal(SIGSTOP);
            runEventLoopFor(900);
            server.signal(SIGCONT);
            EXPECT_TRUE(runEventLoopUntil([&] { return listener.ended(1); }, 6000)) << when;
            EXPECT_TRUE(listener.losses().empty()) << when << ": " << listener.losses().front();
            runEventLoopFor(300);
        }
        const Hearing hearing = hear(server.stopRecording(), true);
        ASSERT_EQ(hearing.songs.size(), 1u) << when << ": " << describe(hearing);
        const HeardSong& heard = hearing.songs[0];
        EXPECT_EQ(heard.firstSongFrame + heard.frames, frames(3000)) << when << ": " << describe(hearing);
        if (!dropsAtWaking) {
            EXPECT_EQ(heard.firstSongFrame, 0) << when;
            EXPECT_EQ(heard.frames, frames(3000)) << when << ": " << describe(hearing);
            EXPECT_EQ(heard.lostFrames, 0) << when << ": " << describe(hearing);
        }
    }
}

// A lane that goes (the program exits, its player goes) while the server still owes it the answer to a
// timing question: the answer, when it comes, finds no freed lane, and the output plays on.
TEST_P(PulseOutputTest, ALaneGoneBeforeTheServerAnswersIsNotCalledBack) {
    ASSERT_TRUE(server.start()) << server.reason();
    PulseAudioOutput output;
    Listener listener;
    std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
    CounterSource song(0, frames(30000));
    ASSERT_TRUE(startHeard(*lane, song, 1));
    server.signal(SIGSTOP);
    // Long enough for the lane to ask the silent server for the timing; the event thread is busy meanwhile,
    // and still when the answer comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    lane.reset();
    server.signal(SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    runEventLoopFor(500);
    Listener next;
    lane = output.openLane("Song list", next);
    EXPECT_TRUE(startHeard(*lane, song, 2)) << "the output plays on";
    EXPECT_TRUE(next.losses().empty()) << next.losses().front();
}

// One player's stream failing (killed at the server, or one the server cannot make: a rate beyond any it
// plays) is that player's loss alone: the other plays on, and the failed one's next play sounds.
TEST_P(PulseOutputTest, OneStreamFailingLeavesTheOtherPlaying) {
    ASSERT_TRUE(server.start()) << server.reason();
    enum class Fault { Killed, NoSuchRate };
    struct Case {
        const char* name;
        const char* failing;
        Fault fault;
    };
    for (const Case& test : {Case{"the preview killed", "Preview", Fault::Killed},
                             Case{"the song list killed", "Song list", Fault::Killed},
                             Case{"the preview at 768 kHz", "Preview", Fault::NoSuchRate}}) {
        // The failed player's next song, which outlives the lanes.
        CounterSource again(2, frames(30000));
        PulseAudioOutput output;
        TwoPlayers players(output);
        ASSERT_EQ(bothStreams(server).size(), 2u) << test.name;
        const bool previewFails = std::string(test.failing) == "Preview";
        AudioLane& failing = previewFails ? *players.preview : *players.songList;
        AudioLane& other = previewFails ? *players.songList : *players.preview;
        Listener& failingListener = previewFails ? players.previewListener : players.songListListener;
        Listener& otherListener = previewFails ? players.songListListener : players.previewListener;
        const std::uint64_t otherId = previewFails ? 1 : 2;
        if (test.fault == Fault::Killed) {
            ASSERT_TRUE(server.killSinkInput(named(sinkInputs(server), test.failing)->index));
            EXPECT_TRUE(runEventLoopUntil([&] { return failingListener.losses().size() == 1; }, 3000))
                << test.name << ": the loss told";
        } else {
            failing.rateFor(768000, false);
            EXPECT_THROW(failing.play(again, 3, false), MediaFailure) << test.name;
        }
        const std::int64_t otherHeard = other.framesHeard(otherId);
        EXPECT_TRUE(
            runEventLoopUntil([&] { return other.framesHeard(otherId) > otherHeard + frames(500); }, 3000))
            << test.name << ": the other plays on";
        EXPECT_TRUE(otherListener.losses().empty()) << test.name << ": " << otherListener.losses().front();
        start(failing, again, 4);
        EXPECT_TRUE(runEventLoopUntil([&] { return failing.framesHeard(4) > frames(300); }, 3000))
            << test.name << ": the next play";
        EXPECT_EQ(server.streams(), 2) << test.name;
    }
}

// A server killed while a song plays: the loss is told, and once a server is back the next play sounds.
TEST_P(PulseOutputTest, AKilledServerIsToldAndTheNextPlaySoundsOnANewOne) {
    ASSERT_TRUE(server.start()) << server.reason();
    SongOnTheList playing;
    ASSERT_TRUE(startHeard(*playing.lane, playing.song, 1));
    server.kill();
    ASSERT_TRUE(runEventLoopUntil([&] { return !playing.listener.losses().empty(); }, 3000))
        << "no loss told";
    EXPECT_EQ(playing.listener.losses().size(), 1u);
    EXPECT_EQ(playing.lane->framesHeard(1), 0) << "the lane holds no play";
    ASSERT_TRUE(server.start()) << server.reason();
    expectSoundsWhole(server, *playing.lane, playing.listener, 2);
    EXPECT_EQ(playing.listener.losses().size(), 1u);
}

// The program's output plays through the pulse server where one answers, and keeps to SDL where the tests
// name SDL's dummy or disk driver.
TEST(ChosenOutput, PlaysThroughThePulseServerUnlessSdlsTestDriverIsNamed) {
    struct Case {
        const char* driver;
        int streams;
    };
    for (const Case& test : {Case{nullptr, 1}, Case{"dummy", 0}, Case{"disk", 0}}) {
        SoundServer server(SoundServer::Kind::PulseAudio);
        ASSERT_TRUE(server.start()) << server.reason();
        const SoundServer::Client client(server, test.driver != nullptr ? test.driver : "dummy");
        const TempDir dir;
        const ScopedEnvironment diskFile("SDL_DISKAUDIOFILE", dir.file("disk.raw"));
        std::unique_ptr<ScopedEnvironment> noDriver;
        if (test.driver == nullptr)
            noDriver = std::make_unique<ScopedEnvironment>("SDL_AUDIODRIVER");
        CounterSource song(0, 44100 * 10);
        ChosenAudioOutput output;
        Listener listener;
        const std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
        start(*lane, song, 1);
        EXPECT_TRUE(runEventLoopUntil([&] { return lane->framesHeard(1) > 4410; }, 3000));
        const std::vector<SinkInput> inputs = sinkInputs(server);
        EXPECT_EQ(static_cast<int>(inputs.size()), test.streams) << (test.driver ? test.driver : "no driver");
        if (test.streams > 0) {
            EXPECT_NE(named(inputs, "Song list"), nullptr);
        }
        lane->stop(1);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseOutputTest, ::testing::ValuesIn(servers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
