/*
 * Plays five generated songs through one lane of the output and checks what a recording of the
 * sink heard. Each source numbers its frames, so the recording shows which song and frame arrived
 * and what was lost. The test keeps one song queued behind the one playing, using the end notices
 * gathered by the listener to know when to queue the next. The recording must start before the
 * first play, and it is examined only after lane and output are gone.
 */
#include "media/audio_source.h"
#include "media/pulse_audio_output.h"
#include "support/event_loop.h"
#include "support/sink_recording.h"
#include "support/sound_server.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>

// The pulse output against real servers, each a private one started by the test with a null sink whose
// monitor is recorded: PulseAudio, and PipeWire through pipewire-pulse. A test skips only when its server
// cannot start here.
namespace {

using Clock = std::chrono::steady_clock;

// Counter song `song` (see writeCounterSong) as float frames, all ready: what the file source gives for a
// 16-bit file at the sink's rate.
class CounterSource : public AudioSource {
public:
    CounterSource(int song, std::int64_t frames, std::int64_t first = 0)
        : m_song(song), m_frames(frames), m_next(first) {}

    std::size_t read(float* samples, std::size_t frames) noexcept override {
        // A read near the end is cut to the frames left, and one at the end returns 0.
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(frames), m_frames - m_next));
        for (std::size_t i = 0; i < count; ++i) {
            // The low 22 bits count frames and the bits above hold the song, so songs stay
            // distinct up to 4194304 frames each.
            const std::int64_t index =
                (static_cast<std::int64_t>(m_song) << 22) + m_next + static_cast<std::int64_t>(i);
            // Left carries the low 14 bits of the index and right the next 14, each plus 1 so that
            // no song sample is zero like silence. Song 1, frame 0 has index 4194304, giving
            // 1/32768 left and 257/32768 right; the largest value is 0.5.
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
    // Returns a copy, so the caller can go through it without holding the lock.
    std::vector<std::string> losses() const {
        const std::lock_guard guard(m_guard);
        return m_losses;
    }

private:
    mutable std::mutex m_guard;
    std::vector<std::uint64_t> m_ended;
    std::vector<std::string> m_losses;
};

struct ServerSetup {
    const char* name;
    SoundServer::Kind kind;
};
void PrintTo(const ServerSetup& setup, std::ostream* out) {
    *out << setup.name;
}

std::string describe(const Hearing& hearing) {
    std::string text;
    for (const HeardSong& song : hearing.songs)
        text += "song " + std::to_string(song.song) + " from " + std::to_string(song.firstSongFrame) + ", " +
                std::to_string(song.frames) + " frames, " + std::to_string(song.lostFrames) + " lost; ";
    for (const std::int64_t pause : hearing.pauses)
        text += "pause " + std::to_string(pause) + "; ";
    return text;
}
const ServerSetup servers[] = {{"PulseAudio", SoundServer::Kind::PulseAudio},
                               {"PipeWirePulse", SoundServer::Kind::PipeWire}};

class PulseOutputTest : public ::testing::TestWithParam<ServerSetup> {
protected:
    static constexpr int Rate = 44100;

    // The client is built from the server, so the server member has to stay declared first.
    PulseOutputTest() : server(GetParam().kind, Rate), client(server, "dummy") {}

    std::int64_t frames(int ms) const { return static_cast<std::int64_t>(ms) * Rate / 1000; }

    SoundServer server;
    SoundServer::Client client;
};

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test body
// itself.
#define START_OR_SKIP(server)                                                                                \
    if (!(server).start())                                                                                   \
    GTEST_SKIP() << (server).reason()

// Songs queued one after another with the pauses between them: each reaches the sink whole, sample for
// sample, and the silence between two is the interval to the frame.
TEST_P(PulseOutputTest, SongsArriveWholeWithPausesExactToTheFrame) {
    START_OR_SKIP(server);
    ASSERT_TRUE(server.startRecording());
    const std::vector<int> pausesMs{0, 500, 2000, 10000};
    const std::int64_t songFrames = frames(1500);
    // Declared outside the block below so that the sources outlive the lane, which is given them
    // by reference.
    std::vector<std::unique_ptr<CounterSource>> songs;
    for (int song = 0; song <= static_cast<int>(pausesMs.size()); ++song)
        songs.push_back(std::make_unique<CounterSource>(song, songFrames));
    {
        PulseAudioOutput output;
        Listener listener;
        const std::unique_ptr<AudioLane> lane = output.openLane("Song list", listener);
        ASSERT_EQ(lane->rateFor(Rate, false), Rate);
        // Play ids are the song's index plus 1, so songs[0] plays as id 1.
        lane->play(*songs[0], 1, false);
        for (std::size_t next = 1; next < songs.size(); ++next) {
            ASSERT_EQ(lane->rateFor(Rate, true), Rate);
            ASSERT_TRUE(lane->queue(*songs[next], next + 1, frames(pausesMs[next - 1])));
            // Id next belongs to songs[next - 1], the song before the one just queued. The limit
            // adds the pause that preceded that song: for next = 4 it is 3000 + 2000 ms, while the
            // first song has no pause before it.
            ASSERT_TRUE(runEventLoopUntil([&] { return listener.ended(next); },
                                          3000 + (next > 1 ? pausesMs[next - 2] : 0)))
                << "song " << next << " did not end";
        }
        ASSERT_TRUE(runEventLoopUntil([&] { return listener.ended(songs.size()); }, 3000 + pausesMs.back()));
        EXPECT_TRUE(listener.losses().empty());
        runEventLoopFor(200);
    }
    const Hearing hearing = hear(server.stopRecording(), true);
    // Fatal on a mismatch, since the loop below indexes the heard songs by the queued ones.
    ASSERT_EQ(hearing.songs.size(), songs.size()) << describe(hearing);
    for (std::size_t song = 0; song < songs.size(); ++song) {
        ASSERT_TRUE(hearing.songs[song].found) << "song " << song << " was not heard";
        EXPECT_EQ(hearing.songs[song].firstSongFrame, 0) << "song " << song;
        EXPECT_EQ(hearing.songs[song].frames, songFrames) << "song " << song;
        EXPECT_EQ(hearing.songs[song].lostFrames, 0) << "song " << song;
    }
    ASSERT_EQ(hearing.pauses.size(), pausesMs.size());
    for (std::size_t pause = 0; pause < pausesMs.size(); ++pause)
        EXPECT_EQ(hearing.pauses[pause], frames(pausesMs[pause])) << pausesMs[pause] << " ms";
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseOutputTest, ::testing::ValuesIn(servers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
